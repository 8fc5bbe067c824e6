// The page kept by its service worker (web/sw.js, web/offline.js) and held
// to its own origin by its Content-Security-Policy: with the network off
// after one visit (in each engine), no request leaving while it is used,
// the policy refusing other origins, Chromium's installability check, and a
// new build replacing the old one (in Chromium). Each check has a server of
// its own, so an origin of its own, and a browser context of its own.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start } from './serve.mjs';
import { checkout, chromiumAlone, errorsOf, lacks, launch, openPage, pageSkip, site } from './support.mjs';

const skip = pageSkip();

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent.trim());
const options = (page, id) => page.$$eval(`#${id} option`, (list) => list.map((o) => o.textContent.trim()));
const ready = (page) => page.waitForFunction(() => document.body?.dataset.state === 'ready', { timeout: 30000 });

// The mouse on a control, or on the item of a listbox named `name`.
async function clickAt(page, selector, name) {
  const point = await page.$eval(selector, (e, name) => {
    let target = e;
    if (name !== undefined) {
      target = [...e.options].find((o) => o.textContent.trim() === name);
      e.scrollTop += target.getBoundingClientRect().top - e.getBoundingClientRect().top;
    }
    target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = target.getBoundingClientRect();
    return { x: box.left + Math.min(20, box.width / 2), y: box.top + box.height / 2 };
  }, name);
  await page.mouse.click(point.x, point.y);
}

async function florennesToKoln(page) {
  await clickAt(page, '#AirfieldListBox', 'Florennes');
  await clickAt(page, '#CityListBox', 'Koln');
  await clickAt(page, '#ComputeButton');
  return [await text(page, 'HeadingLabel'), await value(page, 'KilometerEdit')];
}

// The map shown and its picture drawn: Florennes's marker, at (30, 466),
// in the Allied blue, which only a map picture with markers on it has.
async function mapDrawn(page) {
  await clickAt(page, '#Button1');
  await page.waitForFunction(() => {
    const [r, g, b] = document.getElementById('Image1').getContext('2d').getImageData(30, 466, 1, 1).data;
    return r === 0 && g === 0 && b === 255;
  }, { timeout: 10000 });
  return true;
}

// A first visit, left once the service worker has the site and controls
// the page.
async function visitAndKeep(context, url) {
  const page = await openPage(context, url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  return page;
}

describe('the page kept for use offline', { skip }, () => {
  let browser;
  const servers = [];
  const serve = async (folder, options) => {
    const server = await start(folder, options);
    servers.push(server);
    return server;
  };
  const temporary = mkdtempSync(join(tmpdir(), 'talvane-offline-'));
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    for (const server of servers) await server.close();
    rmSync(temporary, { recursive: true, force: true });
  });

  test('after one visit, with the network off, the page loads and works', async () => {
    const server = await serve(site);
    const context = await browser.createBrowserContext();
    try {
      await (await visitAndKeep(context, server.url)).close();
      await server.close();  // nothing answers there any more
      const page = await openPage(context, server.url, { offline: true });
      assert.equal((await options(page, 'CityListBox')).length, 38);
      assert.ok((await options(page, 'AirfieldListBox')).includes('Florennes'));
      assert.ok((await options(page, 'BridgeListBox')).length > 0);
      assert.deepEqual(await florennesToKoln(page), ['65', '182.57']);
      assert.ok(await mapDrawn(page), 'the map picture, never shown online, shows offline');
      assert.deepEqual(await errorsOf(page), []);
    } finally {
      await context.close();
    }
  });

  // Every request the page makes, as Chromium's network layer sees it:
  // {url, fromServiceWorker, failed}, with `loaded` marking where load ended.
  async function recorded(page) {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const seen = new Map();
    cdp.on('Network.requestWillBeSent', ({ requestId, request }) => {
      if (!seen.has(requestId)) seen.set(requestId, { url: request.url, fromServiceWorker: false, failed: false });
    });
    cdp.on('Network.responseReceived', ({ requestId, response }) => {
      if (seen.has(requestId)) seen.get(requestId).fromServiceWorker = response.fromServiceWorker === true;
    });
    cdp.on('Network.loadingFailed', ({ requestId }) => {
      if (seen.has(requestId)) seen.get(requestId).failed = true;
    });
    return { since: (n) => [...seen.values()].slice(n), count: () => seen.size };
  }

  // Picks, Compute, the map and a click on it, typed positions, Clear.
  async function useEverything(page) {
    assert.deepEqual(await florennesToKoln(page), ['65', '182.57']);
    assert.ok(await mapDrawn(page));
    const point = await page.$eval('#Image1', (c) => {
      const box = c.getBoundingClientRect();
      return { x: box.left + 300.5, y: box.top + 200.5 };
    });
    await page.mouse.click(point.x, point.y);
    assert.equal(await value(page, 'FromEdit'), 'Selected From Map');
    await clickAt(page, '#MapCloseButton');
    for (const [id, typed] of [['FromXEdit', '100000'], ['FromZEdit', '100000'], ['ToXEdit', '103000'], ['ToZEdit', '104000']]) {
      await clickAt(page, `#${id}`);
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyA');
      await page.keyboard.up('Control');
      await page.keyboard.type(typed);
      await page.keyboard.press('Tab');
    }
    assert.equal(await value(page, 'ToZEdit'), '104000');
    await clickAt(page, '#ComputeButton');
    await clickAt(page, '#ClearButton');
    assert.equal(await value(page, 'FromEdit'), '');
    await page.waitForNetworkIdle({ idleTime: 500 });
  }

  test('after load, nothing leaves the page while it is used', { skip: lacks('devtools') }, async (t) => {
    const server = await serve(site);
    const context = await browser.createBrowserContext();
    try {
      await t.test('first visit: only the page\'s own origin is asked', async () => {
        const page = await context.newPage();
        const requests = await recorded(page);
        await page.goto(server.url, { waitUntil: 'load' });
        await ready(page);
        const atLoad = requests.count();
        await useEverything(page);
        const after = requests.since(atLoad);
        assert.deepEqual(after.filter((r) => !r.url.startsWith(server.url)), [], 'requests to another origin');
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
        await page.close();
      });
      await t.test('a later visit: every request answered by the service worker, none reaching the server', async () => {
        const page = await context.newPage();
        const requests = await recorded(page);
        await page.goto(server.url, { waitUntil: 'load' });
        await ready(page);
        const atLoad = requests.count();
        const served = server.requests.length;
        await useEverything(page);
        const after = requests.since(atLoad);
        assert.ok(after.some((r) => r.url.endsWith('/map.webp')), 'the map picture was asked for');
        assert.deepEqual(after.filter((r) => !r.url.startsWith(server.url) || !r.fromServiceWorker || r.failed), [],
          'requests not answered by the service worker');
        // The browser's own check for a new version may fall in this time.
        assert.deepEqual(server.requests.slice(served).map((r) => r.path).filter((p) => p !== '/sw.js'), [],
          'requests that reached the server');
        await page.close();
      });
    } finally {
      await context.close();
    }
  });

  test('the Content-Security-Policy refuses every other origin', async () => {
    const server = await serve(site);
    const elsewhere = await serve(site);  // another port: another origin
    const context = await browser.createBrowserContext();
    try {
      const page = await openPage(context, server.url);
      const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
      const directives = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
      assert.deepEqual(directives['default-src'], ["'self'"]);
      assert.deepEqual(directives['script-src'], ["'self'", "'wasm-unsafe-eval'"], 'no eval for scripts');
      const other = elsewhere.url;
      const outcomes = await page.evaluate(async (other) => {
        const refused = [];
        document.addEventListener('securitypolicyviolation', (e) => refused.push(e.effectiveDirective));
        const tries = {
          fetch: () => fetch(`${other}data/Towns.Txt`).then(() => 'loaded'),
          image: () => new Promise((resolve) => {
            const image = new Image();
            image.onload = () => resolve('loaded');
            image.onerror = () => resolve('refused');
            image.src = `${other}icon.png`;
          }),
          script: () => import(`${other}offline.js`).then(() => 'loaded'),
          // Queued whatever becomes of it: the other server's log says.
          beacon: () => (navigator.sendBeacon(`${other}beacon`, 'x'), 'queued'),
          eval: () => eval('"evaluated"'),
        };
        const results = {};
        for (const [name, attempt] of Object.entries(tries)) {
          try {
            results[name] = await attempt();
          } catch (error) {
            results[name] = `refused: ${error.name}`;
          }
        }
        await new Promise((resolve) => setTimeout(resolve, 300));
        return { results, refused: [...new Set(refused)].sort() };
      }, other);
      assert.deepEqual(outcomes.results, {
        fetch: 'refused: TypeError', image: 'refused', script: 'refused: TypeError', beacon: 'queued',
        eval: 'refused: EvalError',
      });
      assert.deepEqual(outcomes.refused, ['connect-src', 'img-src', 'script-src-elem', 'script-src'].sort());
      assert.deepEqual(elsewhere.requests, [], 'requests that reached the other origin');
    } finally {
      await context.close();
    }
  });

  test('Chromium finds the page installable, in any folder of a host', { skip: lacks('devtools') }, async () => {
    const host = join(temporary, 'host');
    mkdirSync(join(host, 'club', 'tools'), { recursive: true });
    symlinkSync(site, join(host, 'club', 'tools', 'talvane'));
    const server = await serve(host);
    const url = `${server.url}club/tools/talvane/`;
    // Not in an incognito context, where nothing is installable.
    const page = await visitAndKeep(browser.defaultBrowserContext(), url);
    try {
      const cdp = await page.createCDPSession();
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const { url: manifestUrl, errors, data } = await cdp.send('Page.getAppManifest');
      assert.equal(manifestUrl, `${url}manifest.webmanifest`);
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(data);
      assert.deepEqual([manifest.name, manifest.display, manifest.theme_color, manifest.start_url, manifest.scope],
        ['Talvane', 'standalone', 'silver', './', './']);
      // Each icon a PNG of the size it claims (the IHDR's width and height).
      const sizes = manifest.icons.map((icon) => {
        const png = readFileSync(join(site, icon.src));
        assert.equal(png.toString('latin1', 1, 4), 'PNG', icon.src);
        assert.equal(icon.type, 'image/png');
        assert.equal(icon.sizes, `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.src);
        return icon.sizes;
      });
      assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), `icon sizes ${sizes}`);
      assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).scope), url,
        'the service worker keeps the folder it was found in');
      assert.deepEqual(await errorsOf(page), []);
    } finally {
      await page.close();
    }
  });

  // Version B: a copy of the site with a place renamed and another title,
  // its service worker stamped again as the build stamps it.
  function versionB() {
    const b = join(temporary, 'version-b');
    rmSync(b, { recursive: true, force: true });
    cpSync(site, b, { recursive: true });
    const airfields = join(b, 'data', 'Airfields.txt');
    writeFileSync(airfields, readFileSync(airfields, 'latin1').replace('Florennes', 'Florennez'), 'latin1');
    const index = join(b, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<title>Talvane</title>', '<title>Talvane B</title>'));
    const version = execFileSync('python3', [join(checkout, 'scripts', 'lib', 'stamp_service_worker.py'), b,
      join(checkout, 'web', 'sw.js')], { encoding: 'utf8' }).trim();
    return { folder: b, version };
  }

  const cacheNames = (page) => page.evaluate(() => caches.keys());

  test('a new build replaces the old one on the next visit; a half-uploaded one does not',
    { skip: chromiumAlone('a new build replacing the old is checked in Chromium alone, for the stage\'s time') }, async () => {
    const a = await serve(site);
    const port = Number(new URL(a.url).port);
    const b = versionB();
    const context = await browser.createBrowserContext();
    try {
      const first = await visitAndKeep(context, a.url);
      const [versionA] = await cacheNames(first);
      await first.close();
      await a.close();

      // B's worker with A's Airfields.txt still there: not this version's file.
      const half = await serve(b.folder, { port, overrides: { '/data/Airfields.txt': readFileSync(join(site, 'data', 'Airfields.txt')) } });
      const stale = await openPage(context, a.url);
      await stale.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
      });
      await stale.waitForFunction(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return !registration.installing && !registration.waiting;
      }, { timeout: 15000, polling: 100 });
      assert.ok(half.requests.some((r) => r.path === '/data/Airfields.txt'), 'the new worker tried to install');
      assert.equal(await stale.title(), 'Talvane', 'still version A');
      assert.deepEqual(await cacheNames(stale), [versionA], 'only version A is kept');
      assert.deepEqual(await florennesToKoln(stale), ['65', '182.57']);
      await stale.close();
      await half.close();

      const whole = await serve(b.folder, { port });
      const next = await context.newPage();
      await next.goto(a.url, { waitUntil: 'load' });
      // Served by A from its cache, the page reloads once B has taken over.
      await next.waitForFunction(() => document.title === 'Talvane B', { timeout: 20000, polling: 100 });
      await ready(next);
      assert.ok((await options(next, 'AirfieldListBox')).includes('Florennez'), "B's place file");
      assert.deepEqual(await cacheNames(next), [versionA.replace(/[^ ]+$/, b.version)], "B's cache alone");
      await next.close();
      assert.deepEqual([...new Set(whole.requests.map((r) => r.path))].sort(),
        ['/data/Airfields.txt', '/index.html', '/sw.js'], 'what B fetched: its worker and the files it changed');
    } finally {
      await context.close();
    }
  });
});
