// The page's service worker: the site's files kept in a cache of this
// build's own, answered from there first, so that after one visit the page
// loads and works with the network off and nothing it asks for goes out.
// The build (scripts/lib/stamp_service_worker.py) writes in the version, a
// hash of the files, and each file's SHA-256: a new build is a new script,
// which the browser installs beside the old one on the next visit.
const version = '@VERSION@';
const files = { '@FILES@': '' };

// Caches are shared by the whole origin: a copy of the page in another
// folder of the same host keeps its own, named by its folder.
const scope = new URL('./', self.location).href;
const prefix = `talvane ${scope} `;
const cacheName = prefix + version;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// Asked of the server, not taken from the HTTP cache unchecked, and held to
// this build's digest: a host that caches files for a while, or a site half
// uploaded, would otherwise put another build's file in this build's cache.
// A file that does not match fails the install; the old version stays and
// the next visit tries again.
async function fetchChecked(name, digest) {
  const response = await fetch(new Request(name, { cache: 'no-cache' }));
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const got = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (got !== digest) throw new Error(`${name} is not the file of version ${version}`);
  return response;
}

// A file the previous version has already, byte for byte, is taken from its
// cache: a new build that changes a place file does not fetch the map again.
async function keptOrFetched(name, digest, oldCaches) {
  for (const old of oldCaches) {
    const response = await old.match(name);
    if (response && hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === digest)
      return response;
  }
  return fetchChecked(name, digest);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const oldNames = (await caches.keys()).filter((name) => name.startsWith(prefix) && name !== cacheName);
    const oldCaches = await Promise.all(oldNames.map((name) => caches.open(name)));
    const responses = await Promise.all(Object.entries(files).map(async ([name, digest]) =>
      [name, await keptOrFetched(name, digest, oldCaches)]));
    const cache = await caches.open(cacheName);
    await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
  })());
});

// An open page that has not been used yet asks the new version to take
// over at once (offline.js); otherwise it waits until the old page is gone.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    }
    // The first visit's page, too, then fetches the map picture from here.
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // The folder's own address is its index.html, whatever query it has.
    const navigation = request.mode === 'navigate';
    const key = navigation && url.origin + url.pathname === scope ? 'index.html' : request;
    return (await cache.match(key, { ignoreSearch: navigation })) ?? fetch(request);
  })());
});
