// WebKitGTK driven through WebDriver (Debian's webkit2gtk-driver: the
// WebKitWebDriver server, which starts MiniBrowser with --automation), in
// plain HTTP from Node: a browser, its pages and their elements, with the
// few calls of puppeteer's that the page checks make, so that one check
// runs in every engine. A WebDriver session is one browser with its own
// (ephemeral) storage: a browser context here is a session of its own.
// Functions given to evaluate() run in the page from their source text, as
// puppeteer's do: they see their arguments (JSON) and nothing else.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Where Debian's libwebkit2gtk-4.1-0 keeps MiniBrowser: in the folder of
// the machine's architecture (x86_64-linux-gnu, aarch64-linux-gnu, ...).
export const miniBrowser = (() => {
  try {
    for (const folder of readdirSync('/usr/lib')) {
      const file = join('/usr/lib', folder, 'webkit2gtk-4.1', 'MiniBrowser');
      if (existsSync(file)) return file;
    }
  } catch {
    // no /usr/lib to look in
  }
  return '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
})();

const freePort = () =>
  new Promise((done, failed) => {
    const probe = createServer();
    probe.once('error', failed);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });

// WebDriver's codes for the keys puppeteer names.
const keys = {
  Tab: '\uE004', Enter: '\uE007', Backspace: '\uE003', Escape: '\uE00C', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Space: ' ',
  Home: '\uE011', End: '\uE010', Delete: '\uE017',
};
const key = (name) => keys[name] ?? (/^Key[A-Z]$/.test(name) ? name.slice(3).toLowerCase() : name);

// A function and its arguments as a script for Execute Async Script, whose
// last argument is the callback: a thrown error comes back as one.
const asScript = (fn, prefix = '') => `const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, -1);
Promise.resolve().then(() => { ${prefix} return (${fn}).apply(null, args); }).then(
  (value) => done({ value: value === undefined ? null : value }),
  (error) => done({ error: String(error) }));`;

// The drivers this process started, ended with it however it ends: in a
// group of their own, they would outlive it, MiniBrowser with them.
const drivers = new Set();
process.on('exit', () => {
  for (const driver of drivers) {
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch {
      // gone already
    }
  }
});

// The driver's group ended: asked first, then made to.
async function stopDriver(driver) {
  drivers.delete(driver);
  const signal = (name) => {
    try {
      process.kill(-driver.pid, name);
    } catch {
      // gone already
    }
  };
  if (driver.exitCode === null && driver.signalCode === null) {
    const ended = new Promise((resolve) => driver.once('exit', resolve));
    signal('SIGTERM');
    const timer = setTimeout(() => signal('SIGKILL'), 2000);
    await ended;
    clearTimeout(timer);
  }
  if (driver.locales) rmSync(driver.locales, { recursive: true, force: true });
}

class Session {
  constructor(driver, base, id) {
    Object.assign(this, { driver, base, id, current: null });
  }

  async send(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  }

  async use(handle) {
    if (this.current === handle) return;
    await this.send('POST', '/window', { handle });
    this.current = handle;
  }
}

// One WebKitWebDriver and its session: the browser. lang: the language
// MiniBrowser is started in (navigator.language), e.g. 'de-DE'.
export async function launchWebKit({ lang = 'en-US', width = 1400, height = 1100, env = process.env } = {}) {
  const port = await freePort();
  const language = lang.replace('-', '_');
  // WebKitGTK takes navigator.language from the C library's locale, which
  // must be there to be set: one other than English is compiled for this
  // browser alone (localedef, from Debian's locales), never installed.
  let locales = null;
  if (!language.startsWith('en')) {
    locales = mkdtempSync(join(tmpdir(), 'talvane-locale-'));
    try {
      execFileSync('localedef', ['-i', language, '-f', 'UTF-8', join(locales, `${language}.UTF-8`)], { stdio: 'pipe' });
    } catch (error) {
      rmSync(locales, { recursive: true, force: true });
      throw new Error(`localedef could not compile ${language}.UTF-8 for WebKitGTK: ${error.stderr || error.message}`);
    }
  }
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'pipe'],
    // A group of its own, MiniBrowser in it: close() ends both, even where
    // the session could not be ended first.
    detached: true,
    env: { ...env, LANGUAGE: lang.split('-')[0], LANG: `${language}.UTF-8`, LC_ALL: '', ...(locales && { LOCPATH: locales }) },
  });
  driver.locales = locales;
  drivers.add(driver);
  let stderr = '';
  driver.stderr.on('data', (chunk) => (stderr += chunk));
  const base = `http://127.0.0.1:${port}`;
  let id;
  for (let i = 0; i < 100 && !id; i++) {
    if (driver.exitCode !== null) break;
    try {
      const response = await fetch(`${base}/session`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ capabilities: { alwaysMatch: {
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
        } } }),
      });
      const answer = await response.json();
      if (!response.ok) throw new Error(`${answer.value?.error}: ${answer.value?.message}`);
      id = answer.value.sessionId;
    } catch (error) {
      if (!/ECONNREFUSED|fetch failed/.test(String(error.cause ?? error))) {
        await stopDriver(driver);
        throw new Error(`WebKitWebDriver gave no session: ${error.message}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  if (!id) {
    await stopDriver(driver);
    throw new Error(`WebKitWebDriver did not start: ${stderr.trim()}`);
  }
  const session = new Session(driver, base, id);
  // Long enough for a batch of the digits' routes in one script.
  await session.send('POST', '/timeouts', { script: 600000, pageLoad: 60000 });
  return new WebKitBrowser(session, { lang, width, height });
}

class WebKitBrowser {
  constructor(session, options) {
    Object.assign(this, { session, options, pages: [], free: null });
  }

  // The session's first window, then a new window each: a tab behind
  // another is hidden, and input to it waits for a frame that never comes.
  async newPage() {
    let handle;
    if (this.pages.length === 0 && this.free === null) handle = await this.session.send('GET', '/window');
    else if (this.free !== null) [handle, this.free] = [this.free, null];
    else {
      // A new window is opened from a live one, which the last closed is not.
      if (this.session.current === null) await this.session.use(this.pages[0].handle);
      handle = (await this.session.send('POST', '/window/new', { type: 'window' })).handle;
    }
    const page = new WebKitPage(this, handle);
    this.pages.push(page);
    await page.setViewport({ width: this.options.width, height: this.options.height });
    return page;
  }

  // A session's storage is its own: a context is a browser of its own.
  async createBrowserContext() {
    return launchWebKit(this.options);
  }

  defaultBrowserContext() {
    return this;
  }

  async close() {
    try {
      await fetch(`${this.session.base}/session/${this.session.id}`, { method: 'DELETE' });
    } catch {
      // the driver has gone already
    }
    await stopDriver(this.session.driver);
  }
}

class WebKitPage {
  constructor(browser, handle) {
    Object.assign(this, { browser, handle, errors: [] });
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.touchscreen = new Touchscreen(this);
  }

  async send(method, path, body) {
    await this.browser.session.use(this.handle);
    return this.browser.session.send(method, path, body);
  }

  // The page's errors and refusals from load on (WebDriver has no script
  // run before the page's own): kept in the page, read by errorsOf().
  async goto(url) {
    await this.send('POST', '/url', { url });
    await this.evaluate(() => {
      window.talvaneErrors = [];
      window.addEventListener('error', (e) => window.talvaneErrors.push(String(e.error ?? e.message)));
      window.addEventListener('unhandledrejection', (e) => window.talvaneErrors.push(String(e.reason)));
      document.addEventListener('securitypolicyviolation', (e) =>
        window.talvaneErrors.push(`the Content-Security-Policy refused ${e.blockedURI} (${e.effectiveDirective})`));
    });
  }

  async reload() {
    await this.send('POST', '/refresh', {});
  }

  async pageErrors() {
    return [...this.errors, ...((await this.evaluate(() => window.talvaneErrors)) ?? [])];
  }

  async evaluate(fn, ...args) {
    return this.#run(fn, args);
  }

  async #run(fn, args, prefix) {
    // JSON has no undefined, which would come as null: left off the end, it
    // is undefined in the page too.
    args = [...args];
    while (args.length && args[args.length - 1] === undefined) args.pop();
    const answer = await this.send('POST', '/execute/async', { script: asScript(fn, prefix), args });
    if (answer && 'error' in answer) throw new Error(`in WebKit: ${answer.error}`);
    return answer?.value;
  }

  async $eval(selector, fn, ...args) {
    return this.#run(fn, [selector, ...args], `const e = document.querySelector(args[0]);
      if (!e) throw new Error('no element matches ' + args[0]); args.splice(0, 1, e);`);
  }

  async $$eval(selector, fn, ...args) {
    return this.#run(fn, [selector, ...args], 'args.splice(0, 1, [...document.querySelectorAll(args[0])]);');
  }

  async $(selector) {
    const found = await this.send('POST', '/elements', { using: 'css selector', value: selector });
    return found.length ? new WebKitElement(this, selector, Object.values(found[0])[0]) : null;
  }

  async click(selector) {
    await (await this.#must(selector)).click();
  }

  async focus(selector) {
    await this.$eval(selector, (e) => e.focus());
  }

  async tap(selector) {
    const box = await (await this.#must(selector)).boundingBox();
    await this.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }

  // As puppeteer's: the value chosen, and input and change sent.
  async select(selector, value) {
    await this.$eval(selector, (e, value) => {
      e.value = value;
      e.dispatchEvent(new Event('input', { bubbles: true }));
      e.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }

  async #must(selector) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    return element;
  }

  async waitForFunction(fn, { timeout = 30000, polling = 50 } = {}, ...args) {
    const until = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > until) throw new Error(`waitForFunction timed out after ${timeout} ms: ${fn}`);
      await new Promise((resolve) => setTimeout(resolve, polling));
    }
  }

  async title() {
    return this.send('GET', '/title');
  }

  // The window sized until its viewport is the size asked: MiniBrowser's
  // frame around the page is measured, not assumed. It keeps a least
  // width of its own (about 447 CSS px), which the size then says.
  async setViewport({ width, height }) {
    let [w, h] = [width, height];
    for (let i = 0; i < 3; i++) {
      await this.send('POST', '/window/rect', { width: w, height: h });
      const [iw, ih] = await this.evaluate(() => [innerWidth, innerHeight]);
      if (iw === width && ih === height) return;
      [w, h] = [w + width - iw, h + height - ih];
    }
  }

  async viewport() {
    return this.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  }

  async bringToFront() {}

  // The viewport as drawn, as puppeteer's screenshot({ path }) writes it.
  async screenshot({ path } = {}) {
    const png = Buffer.from(await this.send('GET', '/screenshot'), 'base64');
    if (path) writeFileSync(path, png);
    return png;
  }

  async close() {
    const pages = this.browser.pages;
    pages.splice(pages.indexOf(this), 1);
    // The last window would end the session: it is kept for the next page.
    if (pages.length === 0 && this.browser.free === null) {
      await this.send('POST', '/url', { url: 'about:blank' });
      this.browser.free = this.handle;
    } else {
      await this.send('DELETE', '/window');
      this.browser.session.current = null;
    }
  }
}

class WebKitElement {
  constructor(page, selector, id) {
    Object.assign(this, { page, selector, id });
  }

  async evaluate(fn, ...args) {
    return this.page.$eval(this.selector, fn, ...args);
  }

  async boundingBox() {
    return this.evaluate((e) => {
      const box = e.getBoundingClientRect();
      return { x: box.left, y: box.top, width: box.width, height: box.height };
    });
  }

  // As puppeteer's click: scrolled into view, the mouse on its middle.
  async click() {
    const box = await this.evaluate((e) => {
      e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const b = e.getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
    });
    await this.page.mouse.click(box.x, box.y);
  }

  async uploadFile(...files) {
    await this.page.send('POST', `/element/${this.id}/value`, { text: files.join('\n') });
  }
}

// The keys held down stay down between calls, as WebDriver keeps its input
// state for the session.
class Keyboard {
  constructor(page) {
    this.page = page;
  }

  async #keys(actions) {
    await this.page.send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  down(name) {
    return this.#keys([{ type: 'keyDown', value: key(name) }]);
  }

  up(name) {
    return this.#keys([{ type: 'keyUp', value: key(name) }]);
  }

  press(name) {
    return this.#keys([{ type: 'keyDown', value: key(name) }, { type: 'keyUp', value: key(name) }]);
  }

  type(text) {
    return this.#keys([...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]));
  }
}

// Viewport positions in CSS pixels, whole ones: WebDriver's pointer moves
// take integers. Rounded half down, so that the middle of a pixel (x + 0.5
// past a whole edge) stays on that pixel.
const whole = (v) => Math.ceil(v - 0.5);

class Mouse {
  constructor(page) {
    this.page = page;
  }

  async #pointer(actions) {
    await this.page.send('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  move(x, y) {
    return this.#pointer([{ type: 'pointerMove', x: whole(x), y: whole(y), origin: 'viewport', duration: 0 }]);
  }

  // A click of its own, as puppeteer's is (a click count of 1): a second
  // one on the same spot waits out GTK's double-click time (400 ms by
  // default), which would make it the second press of a double click.
  async click(x, y) {
    const session = this.page.browser.session;
    const last = session.lastClick;
    if (last && Math.abs(last.x - x) <= 5 && Math.abs(last.y - y) <= 5) {
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, last.at + 500 - Date.now())));
    }
    await this.#pointer([
      { type: 'pointerMove', x: whole(x), y: whole(y), origin: 'viewport', duration: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    session.lastClick = { x, y, at: Date.now() };
  }
}

// A finger, as WebDriver's touch pointer: WebKitGTK's driver delivers it to
// the page as a mouse (pointerType "mouse", no touch events), which is why
// lacks('touch') holds in WebKit.
class Touchscreen {
  constructor(page) {
    this.page = page;
  }

  async tap(x, y) {
    await this.page.send('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: [
        { type: 'pointerMove', x: whole(x), y: whole(y), origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ] }],
    });
  }
}
