// What the web checks share: where the built site is, the core module under
// Node, the browser engine a check runs in, and the page's controls worked
// as a user does.
//   TALVANE_SITE      the site folder (default build-web/site of the checkout)
//   TALVANE_ENGINE    the engine: chromium (default), firefox or webkit
//   TALVANE_CHROMIUM  the Chromium to drive (default: chromium on PATH)
//   TALVANE_FIREFOX   the Firefox to drive (default: firefox-esr or firefox on PATH)
//   TALVANE_TEST_TOOLS  where npm installed the test tools (default build-web/test-tools)
//   DISPLAY           the X display Firefox and WebKit show on (web_test.sh starts one)
//
// One engine layer for every check: launch() and openPage() give a browser
// and a page of the engine named, with puppeteer's calls: Chromium headless
// and Firefox through puppeteer-core (the DevTools protocol, WebDriver BiDi),
// WebKitGTK through WebDriver (webdriver.mjs). A check an engine cannot run
// is skipped with lacks(...), whose reason starts "not in <engine>:", the
// one kind of skip web_test.sh lets pass as a skip.
import { existsSync, readFileSync, mkdtempSync, rmSync, accessSync, constants } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { after, before } from 'node:test';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { start } from './serve.mjs';
import { launchWebKit, miniBrowser } from './webdriver.mjs';

export const here = dirname(fileURLToPath(import.meta.url));
export const checkout = resolve(here, '..', '..');
export const site = resolve(process.env.TALVANE_SITE || join(checkout, 'build-web', 'site'));

export function siteFile(...parts) {
  return readFileSync(join(site, ...parts));
}

// The sample data the site serves, as bytes by file name.
export function sampleData() {
  return Object.fromEntries(
    ['Airfields.txt', 'BridName.Txt', 'Towns.Txt'].map((name) => [name, siteFile('data', name)]),
  );
}

// A fresh instance of the core: its own memory, file system and program.
// emscripten's ES6 output looks for __dirname and require under Node.
export async function loadCore() {
  const script = join(site, 'talvane-core.js');
  globalThis.__dirname = site;
  globalThis.require = createRequire(pathToFileURL(script));
  const factory = (await import(pathToFileURL(script).href)).default;
  // Its own loader would fetch() the .wasm, which Node 18 and later have,
  // from a file: address, which their fetch refuses: the bytes are handed over.
  return factory({ wasmBinary: readFileSync(join(site, 'talvane-core.wasm')) });
}

// A core with the given place files in /data (name -> bytes; absent names
// are left out), started up: {core, t, startUp}.
export async function startedCore(files = sampleData()) {
  const core = await loadCore();
  core.FS.mkdir('/data');
  for (const [name, bytes] of Object.entries(files)) core.FS.writeFile(`/data/${name}`, bytes);
  const t = new core.Talvane();
  const startUp = t.startUp('/data');
  return { core, t, startUp };
}

export const engine = process.env.TALVANE_ENGINE || 'chromium';
export const engineNames = { chromium: 'Chromium', firefox: 'Firefox', webkit: 'WebKit' };

function onPath(...names) {
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const file = join(folder, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

export function chromiumPath() {
  return process.env.TALVANE_CHROMIUM || onPath('chromium', 'chromium-browser');
}

export function firefoxPath() {
  return process.env.TALVANE_FIREFOX || onPath('firefox-esr', 'firefox');
}

// Why the engine named cannot be driven here, or false.
export function browserMissing() {
  switch (engine) {
    case 'chromium':
      return chromiumPath() ? false : 'no chromium on PATH';
    case 'firefox':
      if (!firefoxPath()) return 'no firefox-esr on PATH';
      return process.env.DISPLAY ? false : 'no X display (DISPLAY) for Firefox, which headless gives the page no focus';
    case 'webkit':
      if (!onPath('WebKitWebDriver')) return 'no WebKitWebDriver on PATH (webkit2gtk-driver)';
      if (!existsSync(miniBrowser)) return `no ${miniBrowser}`;
      return process.env.DISPLAY ? false : 'no X display (DISPLAY) for WebKitGTK';
    default:
      return `TALVANE_ENGINE is ${engine}, none of chromium, firefox, webkit`;
  }
}

// What a check may need that not every engine's driver gives it, and why:
//   devtools  Chromium's DevTools protocol (emulated media, the network's log)
//   coarse    an emulated touch screen: (pointer: coarse), hasTouch, isMobile
//   touch     a tap that reaches the page as touch events
//   aria      puppeteer's query by accessible name (::-p-aria)
//   narrow    a viewport under 447 CSS px wide
const limits = {
  firefox: {
    devtools: "Chromium's DevTools protocol is Chromium's own",
    coarse: 'puppeteer emulates no touch screen in Firefox: (pointer: coarse) stays false, though a tap is a touch',
    aria: "puppeteer's query by accessible name in Firefox finds a control's label as well as the control",
  },
  webkit: {
    devtools: "Chromium's DevTools protocol is Chromium's own",
    coarse: 'WebDriver emulates no touch screen in WebKitGTK: (pointer: coarse) stays false',
    touch: "WebKitGTK's WebDriver delivers a touch to the page as a mouse",
    aria: 'WebDriver gives no query by accessible name',
    narrow: "MiniBrowser's window is never narrower than 447 CSS px",
  },
};

// A skip reason for a check run in Chromium alone, though other engines
// could: the other engines are kept to the page's own checks, for the
// stage's time.
export const chromiumAlone = (why) => (engine === 'chromium' ? false : `not in ${engine}: ${why}`);

// A skip reason for a check that needs these, where this engine lacks one;
// else false. lacks('narrow', width): only for widths the engine cannot show.
export function lacks(...needs) {
  if (needs[0] === 'narrow' && typeof needs[1] === 'number') {
    if (engine !== 'webkit' || needs[1] >= 447) return false;
    needs = ['narrow'];
  }
  for (const need of needs) {
    const reason = limits[engine]?.[need];
    if (reason) return `not in ${engine}: ${reason}`;
  }
  return false;
}

// The test tools npm installs from this folder's lock file, in a folder of
// the build's (web_test.sh: build-web/test-tools): the source tree holds no
// node_modules, whose licences would read as parts of Talvane.
const testTools = () =>
  createRequire(join(process.env.TALVANE_TEST_TOOLS || join(checkout, 'build-web', 'test-tools'), 'package.json'));

export function testTool(name) {
  return testTools()(name);
}

// A file of a test tool's package, e.g. axe-core's axe.min.js: its path.
export function testToolFile(name, file) {
  return testTools().resolve(`${name}/${file}`);
}

// Called in a describe: the site served and the browser launched before its
// tests, both closed after them; {server, browser} once they are up.
// options: launch()'s.
export function servedSite(options) {
  const served = {};
  before(async () => {
    served.server = await start(site);
    served.browser = await launch(options);
  });
  after(async () => {
    await served.browser?.close();
    await served.server?.close();
  });
  return served;
}

// The engine's browser, with a profile of its own, which close() removes.
// lang: the browser's language (navigator.language), e.g. 'de-DE';
// args: more of Chromium's switches; coarse: Firefox with a touch screen's
// pointer, (pointer: coarse), which Chromium's pages emulate one by one.
export async function launch({ lang = 'en-US', args: more = [], coarse = false } = {}) {
  if (engine === 'firefox') return launchFirefox({ lang, coarse });
  if (engine === 'webkit') return launchWebKit({ lang });
  return launchChromium({ lang, more });
}

// Headless Debian Chromium.
async function launchChromium({ lang, more }) {
  const puppeteer = testTool('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'talvane-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    `--lang=${lang}`,
    // Headless Chromium takes navigator.language from the accepted languages.
    `--accept-lang=${lang}`,
    ...more,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const language = lang.replace('-', '_');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    env: { ...process.env, LANGUAGE: lang.split('-')[0], LANG: `${language}.UTF-8` },
    defaultViewport: { width: 1400, height: 1100 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// Debian's Firefox ESR through WebDriver BiDi, in a window on the X display:
// headless, it gives the page no focus (no focus event, so no focusout to
// take a typed position on). puppeteer makes its profile and removes it.
// Every page it opens, in any context, is made ready for input (firefoxPage).
async function launchFirefox({ lang, coarse }) {
  const puppeteer = testTool('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath(),
    headless: false,
    env: { ...process.env, LANGUAGE: lang.split('-')[0], LANG: `${lang.replace('-', '_')}.UTF-8` },
    extraPrefsFirefox: {
      'intl.accept_languages': lang,
      'intl.locale.requested': lang,
      // Firefox's own settings for the pointer its media queries report: 1, coarse.
      ...(coarse ? { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 } : {}),
    },
    defaultViewport: { width: 1400, height: 1100 },
  });
  const withReadyPages = (context) => {
    const newPage = context.newPage.bind(context);
    context.newPage = async () => firefoxPage(await newPage());
    return context;
  };
  const createBrowserContext = browser.createBrowserContext.bind(browser);
  browser.createBrowserContext = async (...args) => withReadyPages(await createBrowserContext(...args));
  withReadyPages(browser.defaultBrowserContext());
  return withReadyPages(browser);
}

// A tab of Firefox's can open with the focus in its address bar, where
// BiDi's input leaves it (headless, always): then one real click through
// the X server, on the blank page, moves it into the page, where the pages
// loaded after keep it. Under openbox the window has usually given it the
// page already.
// WebDriver BiDi takes whole pixels, which puppeteer rounds half up: the
// middle of a pixel (x + 0.5 past a whole edge) would land on the next one,
// so they are rounded half down first.
async function firefoxPage(page) {
  if (!(await page.evaluate(() => document.hasFocus()))) {
    const spot = await page.evaluate(() => [Math.round(window.mozInnerScreenX + innerWidth / 2),
      Math.round(window.mozInnerScreenY + innerHeight / 2)]);
    execFileSync('xdotool', ['mousemove', String(spot[0]), String(spot[1]), 'click', '1']);
    await page.waitForFunction(() => document.hasFocus(), { timeout: 5000 });
  }
  const whole = (v) => Math.ceil(v - 0.5);
  for (const [device, calls] of [[page.mouse, ['move', 'click']], [page.touchscreen, ['tap']]]) {
    for (const call of calls) {
      const original = device[call].bind(device);
      device[call] = (x, y, ...rest) => (typeof x === 'number' ? original(whole(x), whole(y), ...rest) : original(x, y, ...rest));
    }
  }
  return page;
}

// The errors a page threw and the refusals of its policy, so far.
export async function errorsOf(page) {
  return page.pageErrors ? page.pageErrors() : page.errors;
}

// A page opened on url and waited for until start-up is done. Errors the
// page throws, and whatever its Content-Security-Policy refuses, are kept in
// page.errors, for a check to show (errorsOf). browser: a browser or a
// browser context. offline: the browser's network off first, where its
// driver can turn it off (WebDriver cannot in WebKit: there the server
// gone is the check). viewport: set before the page loads.
export async function openPage(browser, url, { lang, offline = false, viewport } = {}) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (offline && page.setOfflineMode) await page.setOfflineMode(true);
  if (engine === 'webkit') {
    // WebDriver runs nothing before the page's own scripts: the errors are
    // watched from load on (webdriver.mjs).
    await page.goto(url);
    await page.waitForFunction(() => document.body?.dataset.state === 'ready', { timeout: 30000 });
    return page;
  }
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.exposeFunction('talvaneRefused', (what) => page.errors.push(what));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (e) =>
      window.talvaneRefused(`the Content-Security-Policy refused ${e.blockedURI} (${e.effectiveDirective})`));
  });
  if (lang) await page.setExtraHTTPHeaders({ 'Accept-Language': lang });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body?.dataset.state === 'ready', { timeout: 30000 });
  return page;
}

export const siteBuilt = () => existsSync(join(site, 'index.html')) && existsSync(join(site, 'talvane-core.js'));

// Why the page's checks cannot run here (no site, no browser), or false.
export const pageSkip = () => (!siteBuilt() ? `no site built in ${site}` : browserMissing());

export const options = (page, id) => page.$$eval(`#${id} option`, (list) => list.map((o) => o.textContent.trim()));

// The mouse on item i of a listbox: scrolled into the list's view first.
export async function clickOption(page, list, index) {
  const point = await page.$eval(
    `#${list}`,
    (select, i) => {
      const option = select.options[i];
      const box = () => option.getBoundingClientRect();
      const view = select.getBoundingClientRect();
      if (box().top < view.top || box().bottom > view.bottom) select.scrollTop += box().top - view.top;
      select.scrollIntoView({ block: 'nearest' });
      const b = box();
      return { x: b.left + Math.min(20, b.width / 2), y: b.top + b.height / 2 };
    },
    index,
  );
  await page.mouse.click(point.x, point.y);
}

export async function pickByName(page, list, name) {
  const index = (await options(page, list)).indexOf(name);
  if (index < 0) throw new Error(`${name} is not in ${list}`);
  await clickOption(page, list, index);
}

// Into a field with the mouse, its text replaced by typing; then away with
// Tab (or by clicking another control, `leave`).
export async function typeInto(page, id, typed, leave = () => page.keyboard.press('Tab')) {
  await (await page.$(`#${id}`)).click();
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(typed);
  await leave();
}

// The contrast of the text in a screenshot (PNG, base64) of a text's box:
// its background taken as the commonest colour, its text as the one that
// stands out from it most. Decoded in `decoder`, a blank page, since the
// site's policy refuses data: addresses.
export function screenshotContrast(decoder, png) {
  return decoder.evaluate(async (png) => {
    const picture = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const g = canvas.getContext('2d');
    g.drawImage(picture, 0, 0);
    const data = g.getImageData(0, 0, picture.width, picture.height).data;
    const lin = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    const counts = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    const lum = (k) => 0.2126 * lin(k >> 16) + 0.7152 * lin((k >> 8) & 255) + 0.0722 * lin(k & 255);
    const background = [...counts].sort((a, b) => b[1] - a[1])[0][0];
    let best = 1;
    for (const [k, n] of counts) {
      if (n < 4) continue;  // a stray pixel of a rounded edge
      const [a, b] = [lum(k), lum(background)];
      best = Math.max(best, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
    }
    return best;
  }, png);
}
