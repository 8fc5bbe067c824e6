// The page's figures, printed for scripts/web-figures.sh: what a first visit
// transfers (each file gzipped at level 9, as a server would send it), what
// the service worker copies after it and what a second visit transfers, how
// long a load takes to fill the lists, from the network and from the
// service worker, and how long Compute takes in the page. Figures, not
// tests: nothing here passes or fails.
//   node bench/web_figures.mjs <site folder> <chromium>
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const testsWeb = path.join(here, '..', 'tests', 'web');
const { start } = await import(path.join(testsWeb, 'serve.mjs'));
const { testTool } = await import(path.join(testsWeb, 'support.mjs'));
const puppeteer = testTool('puppeteer-core');

const [site, chromium] = process.argv.slice(2);
const loads = 20;
const computes = 2000;

// The targets, each printed with "met" or "MISSED" beside its figure.
// A first visit without the map picture, gzipped, until the page is up: on
// a screen of scale 1, and of scale 2, which fetches the compass face's
// double-size picture instead.
const targetBytes = 150 * 1000;
const targetBytesDense = 175 * 1000;
const targetReadyMs = 150;
const targetComputeMs = 1;
const verdict = (ok) => (ok ? 'met' : 'MISSED');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const server = await start(site);
const profile = mkdtempSync(path.join(tmpdir(), 'talvane-figures-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  await page.setCacheEnabled(false);
  // These loads are first visits each: the service worker the page
  // registers answers none of them.
  await page.setBypassServiceWorker(true);

  const bytes = (paths) => paths.reduce((sum, p) => {
    const file = path.join(site, decodeURIComponent(p === '/' ? '/index.html' : p));
    const body = readFileSync(file);
    return { raw: sum.raw + body.length, gzip: sum.gzip + zlib.gzipSync(body, { level: 9 }).length };
  }, { raw: 0, gzip: 0 });
  const kb = (n) => `${(n / 1000).toFixed(1)} kB`;
  // The files a page asks for, each told by when it was asked: before the
  // page was up (the talvane-ready mark) or after it, as the manifest and
  // its icon are. Each request's wall time, as the browser took it, against
  // the mark's.
  const watch = async (subject) => {
    const asked = [];
    const cdp = await subject.createCDPSession();
    await cdp.send('Network.enable');
    cdp.on('Network.requestWillBeSent', (r) => asked.push({ path: new URL(r.request.url).pathname, at: r.wallTime * 1000 }));
    return {
      asked,
      async split() {
        const readyAt = await subject.evaluate(() => performance.timeOrigin + performance.getEntriesByName('talvane-ready')[0].startTime);
        const names = (list) => [...new Set(list.map((r) => r.path))];
        return { before: names(asked.filter((r) => r.at <= readyAt)), after: names(asked.filter((r) => r.at > readyAt)) };
      },
    };
  };

  // A first visit, before and after the map is opened.
  const watched = await watch(page);
  await page.goto(server.url, { waitUntil: 'networkidle0' });
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  const { before: withoutMap, after: afterUp } = await watched.split();
  await page.click('#Button1');
  await page.waitForNetworkIdle();
  const withMap = [...new Set(watched.asked.map((r) => r.path))];
  const first = bytes(withoutMap);
  const all = bytes(withMap);
  console.log(`first visit until the page is up, without the map picture: ${kb(first.gzip)} gzipped (${kb(first.raw)} as files), ${withoutMap.length} files` +
    ` -- target at most ${targetBytes / 1000} kB: ${verdict(first.gzip <= targetBytes)}`);
  for (const p of withoutMap) {
    const { raw, gzip } = bytes([p]);
    console.log(`  ${p.padEnd(28)} ${kb(gzip).padStart(9)} gzipped (${kb(raw)})`);
  }
  console.log(`  then, once the page is up: ${afterUp.join(', ') || 'nothing'} (${kb(bytes(afterUp).gzip)} gzipped)`);
  console.log(`first visit, with the map picture:    ${kb(all.gzip)} gzipped (${kb(all.raw)} as files), ${withMap.length} files`);

  // A dense screen fetches the compass face's 2x picture instead.
  const dense = await browser.newPage();
  await dense.setViewport({ width: 1280, height: 900, deviceScaleFactor: 2 });
  await dense.setCacheEnabled(false);
  await dense.setBypassServiceWorker(true);
  const watchedDense = await watch(dense);
  await dense.goto(server.url, { waitUntil: 'networkidle0' });
  await dense.waitForFunction(() => document.body.dataset.state === 'ready');
  const onDense = bytes((await watchedDense.split()).before);
  console.log(`first visit on a screen of scale 2 until the page is up, without the map picture: ${kb(onDense.gzip)} gzipped` +
    ` -- target at most ${targetBytesDense / 1000} kB: ${verdict(onDense.gzip <= targetBytesDense)}`);
  await dense.close();

  // Navigation to the lists filled, from 127.0.0.1, nothing cached.
  const times = [];
  for (let i = 0; i < loads; i++) {
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    times.push(await page.evaluate(() => performance.getEntriesByName('talvane-ready')[0].startTime));
  }
  console.log(`navigation to the lists filled: median ${median(times).toFixed(1)} ms of ${loads} loads ` +
    `(least ${Math.min(...times).toFixed(1)}, most ${Math.max(...times).toFixed(1)})` +
    ` -- target within ${targetReadyMs} ms: ${verdict(median(times) <= targetReadyMs)}`);

  // With the service worker: a visit in a fresh context, told by what the
  // server answered, until the worker has the site and controls the page;
  // then the second visit's requests, and loads answered by the worker.
  const context = await browser.createBrowserContext();
  try {
    const served = () => server.requests.map((r) => r.path);
    const mark = served().length;
    const visit = await context.newPage();
    await visit.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
    await visit.goto(server.url, { waitUntil: 'load' });
    await visit.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
    const firstVisit = served().slice(mark);
    const all = bytes(firstVisit);
    console.log(`first visit with the service worker's copy of the site (after the page is up): ${kb(all.gzip)} gzipped, ` +
      `${firstVisit.length} requests, from a server that lets nothing be cached`);
    await visit.close();
    const secondMark = served().length;
    const second = await context.newPage();
    await second.goto(server.url, { waitUntil: 'load' });
    await second.waitForFunction(() => document.body.dataset.state === 'ready');
    // The browser checks for a new version some time after the load.
    for (let waited = 0; waited < 10000 && !served().slice(secondMark).includes('/sw.js'); waited += 100)
      await new Promise((resolve) => setTimeout(resolve, 100));
    const secondVisit = served().slice(secondMark);
    console.log(`second visit: ${kb(bytes(secondVisit).gzip)} gzipped, ${secondVisit.length} requests` +
      ` (${[...new Set(secondVisit)].join(', ') || 'none'})` +
      ` -- target the check for a new version alone: ${verdict(secondVisit.every((p) => p === '/sw.js'))}`);
    const fromWorker = [];
    for (let i = 0; i < loads; i++) {
      await second.goto(server.url, { waitUntil: 'load' });
      await second.waitForFunction(() => document.body.dataset.state === 'ready');
      fromWorker.push(await second.evaluate(() => performance.getEntriesByName('talvane-ready')[0].startTime));
    }
    console.log(`navigation to the lists filled, from the service worker: median ${median(fromWorker).toFixed(1)} ms of ${loads} loads`);
  } finally {
    await context.close();
  }

  // Compute with a heading each time: two picks make the route ready, then
  // the button's own click handler runs, as a press does.
  const perCompute = await page.evaluate((n) => {
    const pick = (id, i) => {
      const list = document.getElementById(id);
      list.selectedIndex = i;
      list.dispatchEvent(new Event('change'));
    };
    const button = document.getElementById('ComputeButton');
    // The clock is coarse in a page: a batch is timed, with and without
    // the Compute, and the difference shared out.
    const batch = (withCompute) => {
      const t0 = performance.now();
      for (let i = 0; i < n; i++) {
        pick('AirfieldListBox', i % 2);
        pick('CityListBox', (i * 7) % 38);
        if (withCompute) button.click();
      }
      return performance.now() - t0;
    };
    batch(true);  // warm
    return (batch(true) - batch(false)) / n;
  }, computes);
  console.log(`Compute in the page (heading, distance, times, fields filled): ${(perCompute * 1000).toFixed(0)} µs each, over ${computes}` +
    ` -- target under ${targetComputeMs} ms: ${verdict(perCompute < targetComputeMs)}`);
} finally {
  await browser.close();
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}
