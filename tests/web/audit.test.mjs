// The page audited by axe-core in headless Debian Chromium, in each state a
// user brings it to: started, a route computed, a message box up, the map
// open; each at the window's width and at a phone's, where the controls
// stand one under another. axe is put into the page by this check only:
// nothing from npm is part of the page.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { chromiumPath, servedSite, openPage, pickByName, site, siteBuilt, testToolFile, typeInto } from './support.mjs';

const skip = !siteBuilt() ? `no site built in ${site}` : !chromiumPath() ? 'no chromium on PATH' : false;

const widths = [
  ['the window', { width: 1400, height: 1100 }],
  // No isMobile nor hasTouch: puppeteer reloads the page to change them,
  // which would audit a fresh start in place of the state brought about.
  ['a phone', { width: 412, height: 823, deviceScaleFactor: 1.75 }],
];

// axe's violations in the page as it is now, one line each: rule, impact,
// element, what to fix; the same at each width.
async function violations(page) {
  const axe = readFileSync(testToolFile('axe-core', 'axe.min.js'), 'utf8');
  const found = [];
  for (const [where, viewport] of widths) {
    await page.setViewport(viewport);
    // Evaluated through the DevTools protocol, which the page's policy, rightly
    // refusing inline scripts, does not govern.
    if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axe);
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    for (const rule of result.violations) {
      for (const node of rule.nodes) {
        found.push(`${rule.id} (${rule.impact}) on ${node.target.join(' ')} at ${where}: ` +
          `${node.failureSummary.replace(/\s*\n\s*/g, ' ')} [${rule.helpUrl}]`);
      }
    }
  }
  await page.setViewport(widths[0][1]);
  return found;
}

describe('axe-core finds nothing on the page', { skip }, () => {
  const served = servedSite();

  for (const [state, bringAbout] of [
    ['at start', async () => {}],
    ['after Compute, Florennes then Koln', async (page) => {
      await pickByName(page, 'AirfieldListBox', 'Florennes');
      await pickByName(page, 'CityListBox', 'Koln');
      await (await page.$('#ComputeButton')).click();
      await page.waitForFunction(() => document.getElementById('HeadingLabel').textContent !== '');
    }],
    ['with the "Invalid Numerical Format" box up', async (page) => {
      await typeInto(page, 'FromXEdit', '12a');
      await page.waitForFunction(() => document.getElementById('MessageBox').open, { timeout: 5000 });
    }],
    ['with the map open', async (page) => {
      await (await page.$('#Button1')).click();
      await page.waitForFunction(() => document.getElementById('Image1').checkVisibility(), { timeout: 5000 });
    }],
  ]) {
    test(state, async () => {
      const page = await openPage(served.browser, served.server.url);
      try {
        await bringAbout(page);
        const found = await violations(page);
        if (found.length) assert.fail(`axe-core ${state}:\n  ${found.join('\n  ')}`);
        assert.deepEqual(page.errors, [], 'the page threw nothing');
      } finally {
        await page.close();
      }
    });
  }
});
