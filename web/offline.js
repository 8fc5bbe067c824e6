// Registers the page's service worker (sw.js), which keeps the site for use
// with the network off, and takes a new version when the browser finds one.
// On a first visit it waits until the page is up, so that copying the site
// does not slow the page's own start.
//
// A page served by an old version that finds a new one reloads into it
// once the new one has taken over, unless the user has begun to use the
// page: a reload would lose what has been picked. The new version then
// waits, and the next load takes it. Without the reload, a new version
// would show only on the load after the next.
//
// The manifest, too, is linked once the page is up: Chromium fetches it and
// one of its icons as soon as it sees it, to offer the install, which a
// first visit's start has no use for.
// A page that could not start (boot.js) is never up: it links no manifest
// and copies nothing.
const pageUp = new Promise((resolve) => {
  const up = () => document.body.dataset.state === 'ready';
  if (up()) return resolve();
  const observer = new MutationObserver(() => {
    if (up()) {
      observer.disconnect();
      resolve();
    }
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
});

pageUp.then(() => {
  const link = document.createElement('link');
  link.rel = 'manifest';
  link.href = 'manifest.webmanifest';
  document.head.append(link);
});

if ('serviceWorker' in navigator) {
  const workers = navigator.serviceWorker;
  const servedByOld = Boolean(workers.controller);
  let used = false;
  for (const type of ['pointerdown', 'keydown']) {
    addEventListener(type, () => { used = true; }, { capture: true, once: true });
  }
  const takeOver = (worker) => {
    if (worker && !used) worker.postMessage('take over');
  };
  const watch = (worker) => {
    if (worker?.state === 'installed') takeOver(worker);
    else worker?.addEventListener('statechange', () => { if (worker.state === 'installed') takeOver(worker); });
  };
  workers.addEventListener('controllerchange', () => {
    if (servedByOld && !used) location.reload();
  });
  (servedByOld ? Promise.resolve() : pageUp)
    .then(() => workers.register('sw.js'))
    .then((registration) => {
      takeOver(registration.waiting);
      watch(registration.installing);
      registration.addEventListener('updatefound', () => watch(registration.installing));
    })
    .catch(() => {});  // no service worker: the page works online as before
}
