// A page that cannot run says why, in place of the window (web/boot.js), in
// headless Chromium: opened from the disk, in a browser without WebAssembly
// or without <dialog>, with a file of the core refused or damaged; in words
// that read at 4.5:1 in every scheme, where axe finds nothing. A page that
// can run never shows them. Each case has a server, so an origin, of its own.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { start } from './serve.mjs';
import { chromiumPath, launch, screenshotContrast, site, siteBuilt, testToolFile } from './support.mjs';

const skip = !siteBuilt() ? `no site built in ${site}` : !chromiumPath() ? 'no chromium on PATH' : false;

// The page at url once its start-up has ended, either way. What the policy
// refuses is kept in page.refused. prepare(page) runs before the page loads.
async function opened(browser, url, prepare) {
  const page = await browser.newPage();
  page.refused = [];
  await page.exposeFunction('talvaneRefused', (what) => page.refused.push(what));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (e) =>
      window.talvaneRefused(`${e.blockedURI} (${e.effectiveDirective})`));
  });
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body?.dataset.state, { timeout: 30000 }).catch(async () => {
    const shown = await page.evaluate(() => document.body?.innerText.slice(0, 200));
    assert.fail(`the start-up never ended, one way or the other; the page shows ${JSON.stringify(shown)}`);
  });
  return page;
}

// What the page holds: its state, the words and how they are given, and
// whatever a user could still take for a working control (the words' own
// link aside).
const seen = (page) => page.evaluate(() => {
  const words = document.getElementById('CannotStart');
  return {
    state: document.body.dataset.state,
    failure: document.body.dataset.failure,
    role: words?.getAttribute('role'),
    shown: Boolean(words?.checkVisibility()),
    words: words?.innerText ?? '',
    controls: [...document.querySelectorAll('button, input, select, textarea, canvas, dialog, [tabindex], a[href]')]
      .filter((e) => !words?.contains(e) || e.tagName !== 'A').map((e) => e.id || e.tagName),
    window: document.getElementById('Form1') !== null,
  };
});

const again = /Reload the page\. If this comes back, this copy of Talvane is incomplete or damaged/;
const current = /current version of Firefox, Chrome, Edge or Safari/;

describe('a page that cannot run says why', { skip }, () => {
  let browser;
  let folder;
  before(async () => {
    browser = await launch();
    // The site as unzipped on the disk, opened by its file address.
    folder = mkdtempSync(join(tmpdir(), 'talvane-disk-'));
    cpSync(site, folder, { recursive: true });
  });
  after(async () => {
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
  });
  const onDisk = () => pathToFileURL(join(folder, 'index.html')).href;

  // The case, what the server answers in place of the site's files (null:
  // 404), what is done to the browser, and the words expected.
  for (const [what, { overrides = {}, prepare, args, file, failure, words }] of Object.entries({
    'opened from the disk (file://)': {
      file: true, failure: 'file',
      words: [/does not run from a file on the disk/, /run python3 -m http\.server in it, then open http:\/\/127\.0\.0\.1:8000\//],
    },
    // V8 without its compilers has no WebAssembly, as where a security
    // setting turns the JIT off; this V8 knows no --noexpose_wasm any more.
    'in a browser without WebAssembly': {
      args: ['--js-flags=--jitless'], failure: 'browser',
      words: [/This browser cannot run Talvane/, /It lacks WebAssembly, which Talvane needs/, current],
    },
    'in a browser without dialog.showModal': {
      prepare: (page) => page.evaluateOnNewDocument(() => { delete HTMLDialogElement.prototype.showModal; }),
      failure: 'browser', words: [/It lacks dialog boxes \(<dialog>\), which Talvane needs\. Open the page in a current/],
    },
    'with talvane-core.wasm refused (404)': {
      overrides: { '/talvane-core.wasm': null }, failure: 'failed',
      words: [/Talvane could not start/, /core \(talvane-core\.wasm\) could not be loaded/, again, current,
        /Details: RuntimeError: Aborted\(both async and sync fetching of the wasm failed\)\.$/],
    },
    'with talvane-core.wasm damaged': {
      overrides: { '/talvane-core.wasm': 'not WebAssembly' }, failure: 'failed',
      words: [/core \(talvane-core\.wasm\) could not be loaded/, again, /Details: .*CompileError/],
    },
    'with talvane-core.js refused (404)': {
      overrides: { '/talvane-core.js': null }, failure: 'failed',
      words: [/A file of the page \(main\.js, or its core talvane-core\.js\) could not be loaded/, again],
    },
    'with talvane-core.js damaged': {
      overrides: { '/talvane-core.js': 'export default (((' }, failure: 'failed',
      words: [/Its scripts stopped with an error as they started/, again, /Details: SyntaxError/],
    },
    // As an engine without top-level await reads main.js.
    'with a main.js the engine cannot read': {
      overrides: { '/main.js': 'const core = await;' }, failure: 'failed',
      words: [/Its scripts stopped with an error as they started/, again, /Details: SyntaxError/],
    },
  })) {
    test(what, async () => {
      const own = args ? await launch({ args }) : browser;
      const server = file ? null : await start(site, { overrides });
      try {
        const page = await opened(own, file ? onDisk() : server.url, prepare);
        if (args) assert.equal(await page.evaluate(() => typeof WebAssembly), 'undefined', `${args} hid nothing`);
        const got = await seen(page);
        assert.equal(got.state, 'failed');
        assert.equal(got.failure, failure);
        assert.equal(got.role, 'alert', 'screen readers are told');
        assert.ok(got.shown, 'the words are shown');
        for (const expected of words) assert.match(got.words, expected);
        assert.equal(got.window, false, 'the window is gone');
        assert.deepEqual(got.controls, [], 'no control is left');
        assert.deepEqual(page.refused, [], 'the policy refused nothing');
      } finally {
        if (args) await own.close();
        await server?.close();
      }
    });
  }

  test('a page that can run never shows the words', async () => {
    const server = await start(site);
    try {
      const page = await opened(browser, server.url, (p) => p.evaluateOnNewDocument(() => {
        new MutationObserver(() => {
          if (document.getElementById('CannotStart')) window.talvaneRefused('the words were shown');
        }).observe(document, { childList: true, subtree: true });
      }));
      const got = await seen(page);
      assert.equal(got.state, 'ready');
      assert.equal(got.words, '');
      assert.equal(got.failure, undefined);
      assert.ok(await page.$eval('#AirfieldListBox', (list) => list.options.length > 0), 'the lists are filled');
      assert.deepEqual(page.refused, []);
    } finally {
      await server.close();
    }
  });

  // The words opened from the disk, the commonest case, in each scheme.
  for (const [scheme, features] of [
    ['light', [{ name: 'prefers-color-scheme', value: 'light' }]],
    ['dark', [{ name: 'prefers-color-scheme', value: 'dark' }]],
    ['contrast', [{ name: 'forced-colors', value: 'active' }]],
  ]) {
    test(`in the ${scheme} scheme the words read at 4.5:1 or more`, async () => {
      const decoder = await browser.newPage();
      const page = await opened(browser, onDisk(), async (p) => {
        // Through the DevTools protocol: puppeteer's own call knows no forced colours.
        await (await p.createCDPSession()).send('Emulation.setEmulatedMedia', { features });
      });
      try {
        assert.ok(await page.evaluate((q) => matchMedia(q).matches, `(${features[0].name}: ${features[0].value})`));
        await page.bringToFront();
        const poor = [];
        for (const part of await page.$$('#CannotStart > *, #CannotStart code, #CannotStart a')) {
          const shot = await part.screenshot({ encoding: 'base64' });
          const ratio = await screenshotContrast(decoder, shot);
          if (ratio < 4.5) poor.push(`${await part.evaluate((e) => e.tagName)} ${ratio.toFixed(2)}:1`);
        }
        assert.deepEqual(poor, [], `texts under 4.5:1 in the ${scheme} scheme`);
      } finally {
        await page.close();
        await decoder.close();
      }
    });
  }

  test('axe-core finds nothing in the words', async () => {
    const page = await opened(browser, onDisk());
    try {
      await page.evaluate(readFileSync(testToolFile('axe-core', 'axe.min.js'), 'utf8'));
      const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      const found = result.violations.flatMap((rule) => rule.nodes.map((node) => `${rule.id} on ${node.target.join(' ')}`));
      assert.deepEqual(found, []);
    } finally {
      await page.close();
    }
  });
});
