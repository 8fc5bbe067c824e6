// The page as it is used beside the simulator, in each engine (support.mjs):
// a player's own files, the keyboard alone, and the dark and contrast
// schemes, each text's contrast measured in a screenshot (the tablet and the
// phone: kneeboard.test.mjs).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lacks, servedSite, openPage, pageSkip, screenshotContrast } from './support.mjs';

const skip = pageSkip();

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const options = (page, id) => page.$$eval(`#${id} option`, (list) => list.map((o) => o.textContent));

// The message box now open, as "title: text", closed with OK.
async function answer(page) {
  await page.waitForFunction(() => document.getElementById('MessageBox').open, { timeout: 5000 });
  const seen = await page.evaluate(() => `${MessageTitle.textContent}: ${MessageText.textContent}`);
  await page.click('#MessageOk');
  await page.waitForFunction(() => !document.getElementById('MessageBox').open);
  return seen;
}

// Towns.Txt of the city list's towns in its order, all at (1000, 1000) but
// Koln, spelt as the player's own file spells it, at `koln`.
const towns = (names, koln) => names.map((n) => (n === 'Koln' ? `Köln\r\n${koln[0]}\r\n${koln[1]}\r\n` : `${n}\r\n1000\r\n1000\r\n`))
  .join('') + 'XXXX\r\n';

describe('the page beside the simulator', { skip }, () => {
  const served = servedSite();
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'talvane-own-'));
  });
  after(() => {
    rmSync(folder, { recursive: true, force: true });
  });

  test("a player's own Towns.Txt replaces the sample's; a file of another name or too large is refused", async () => {
    const page = await openPage(served.browser, served.server.url);
    const own = join(folder, 'towns.txt');  // as Windows may spell it
    // Koln due north of Florennes (6860, 54915), 100 km away.
    writeFileSync(own, towns(await options(page, 'CityListBox'), [6860, 154915]), 'latin1');
    const chooser = await page.$('#DataFiles');
    await chooser.uploadFile(own);
    await page.waitForFunction(() => document.getElementById('Announcer').textContent.includes('Towns.Txt'));
    assert.equal((await options(page, 'CityListBox'))[30], 'Koln', 'the list keeps its fixed names');
    await page.select('#AirfieldListBox', 'Florennes');
    await page.select('#CityListBox', 'Koln');
    assert.equal(await value(page, 'ToEdit'), 'Köln', 'the pick shows the file\u2019s own name');
    await page.click('#ComputeButton');
    assert.equal(await page.$eval('#HeadingLabel', (e) => e.textContent), '0');
    assert.equal(await value(page, 'KilometerEdit'), '100.00');
    assert.equal(await page.$eval('#Announcer', (e) => e.textContent), 'Heading 0 degrees');

    const stranger = join(folder, 'notes.txt');
    writeFileSync(stranger, 'hello');
    await chooser.uploadFile(stranger);
    assert.match(await answer(page), /^Talvane: notes\.txt is none of the files Talvane reads: Airfields\.txt, BridName\.Txt, Towns\.Txt and ColorMap\.bmp\.$/);
    const huge = join(folder, 'Airfields.txt');
    writeFileSync(huge, Buffer.alloc(2 << 20, 0x41));
    await chooser.uploadFile(huge);
    assert.match(await answer(page), /^Talvane: Airfields\.txt is 2097152 bytes, larger than any Airfields\.txt can be/);
    assert.equal((await options(page, 'AirfieldListBox'))[0], 'Florennes', 'the refused file changed nothing');
    await page.close();
  });

  test("a player's own ColorMap.bmp is the map; one that is no bitmap gets the desktop's message", async () => {
    const page = await openPage(served.browser, served.server.url);
    // 40 x 30 pixels of one green, 24 bits, rows bottom-up, each padded to 4 bytes.
    const [w, h] = [40, 30];
    const stride = Math.ceil((w * 3) / 4) * 4;
    const bmp = Buffer.alloc(54 + stride * h);
    bmp.write('BM', 0, 'latin1');
    bmp.writeUInt32LE(bmp.length, 2);
    bmp.writeUInt32LE(54, 10);
    bmp.writeUInt32LE(40, 14);
    bmp.writeInt32LE(w, 18);
    bmp.writeInt32LE(h, 22);
    bmp.writeUInt16LE(1, 26);
    bmp.writeUInt16LE(24, 28);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) bmp.set([0x20, 0x80, 0x10], 54 + y * stride + x * 3);
    const own = join(folder, 'colormap.bmp');
    writeFileSync(own, bmp);
    await (await page.$('#DataFiles')).uploadFile(own);
    await page.waitForFunction(() => document.getElementById('Announcer').textContent.includes('ColorMap.bmp'));
    await page.click('#Button1');
    const pixel = (x, y) => page.$eval('#Image1', (c, x, y) => [...c.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)], x, y);
    await page.waitForFunction(() => document.getElementById('Image1').getContext('2d').getImageData(5, 5, 1, 1).data[1] === 0x80);
    assert.deepEqual(await pixel(5, 5), [0x10, 0x80, 0x20], 'the picture, blue-green-red as a BMP keeps it');
    assert.deepEqual(await pixel(100, 100), [255, 255, 255], 'white beyond the picture');
    const notBmp = join(folder, 'ColorMap.bmp');
    writeFileSync(notBmp, 'not a picture at all');
    await (await page.$('#DataFiles')).uploadFile(notBmp);
    assert.equal(await answer(page), 'Talvane: Bitmap image is not valid.');
    await page.close();
  });

  test('the map from the keyboard: Tab to it, arrows move the cross-hair, Enter picks', async () => {
    const page = await openPage(served.browser, served.server.url);
    await page.setViewport({ width: 500, height: 700 });
    await page.click('#Button1');
    await page.waitForFunction(() => !document.getElementById('Form2').hidden);
    await page.evaluate(() => document.getElementById('MapScroll').scrollTo(640, 300));
    await page.focus('#MapCloseButton');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'Image1');
    // A frame drawn, as before any key a hand can press: WebKit moves the
    // view to the focused map only after its focus event.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // The cross-hair starts in the middle of the view, which does not hold
    // its first place (573, 369); then one step right and ten down.
    const start = await page.evaluate(() => [Math.trunc(MapScroll.scrollLeft + MapScroll.clientWidth / 2),
      Math.trunc(MapScroll.scrollTop + MapScroll.clientHeight / 2)]);
    assert.ok(start[0] > 573 + 100, 'the view was scrolled away from the first place');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.down('Shift');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Enter');
    // The pick is the one a click on that pixel makes: column c + 1, height 739 - r.
    const [c, r] = [Math.min(start[0], 1147) + 1, Math.min(start[1], 739) + 10];
    assert.deepEqual([await value(page, 'FromEdit'), await value(page, 'FromXEdit'), await value(page, 'FromZEdit')],
      ['Selected From Map', String(Math.round((c + 1) * 202.29268)), String(Math.round((739 - r) * 200.2))]);
    await page.close();
  });

  test('Tab goes through the controls in the window\u2019s order', async () => {
    const page = await openPage(served.browser, served.server.url);
    // From the top of a fresh page; Compute, first in the window's order, is disabled at start.
    const order = [];
    for (let i = 0; i < 17; i++) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, ['FromEdit', 'ToEdit', 'AirfieldListBox', 'BridgeListBox', 'FromXEdit', 'FromZEdit',
      'ToXEdit', 'ToZEdit', 'ClearButton', 'CityListBox', 'MPHEdit', 'KormundTimeEdit', 'MilesEdit',
      'KilometerEdit', 'Button1', 'KeepScreenOn', 'DataFiles']);
    await page.close();
  });

  // Each text against what lies beneath it, as drawn: in a screenshot of
  // the element, the darkest and the lightest colour it holds.
  for (const [scheme, features] of [
    ['light', [{ name: 'prefers-color-scheme', value: 'light' }]],
    ['dark', [{ name: 'prefers-color-scheme', value: 'dark' }]],
    ['contrast', [{ name: 'forced-colors', value: 'active' }]],
  ]) for (const [where, viewport] of [
    ['at a desk', { width: 1280, height: 1000 }],
    ['on a tablet', { width: 768, height: 1024, hasTouch: true, isMobile: true }],
  ]) {
    test(`in the ${scheme} scheme every text reads at 4.5:1 or more, ${where}`, { skip: lacks('devtools') }, async (t) => {
      // Screenshots are read in a blank page: the site's own policy refuses
      // data: addresses. The page shot is brought to the front, where
      // Chromium draws it.
      const decoder = await served.browser.newPage();
      const page = await served.browser.newPage();
      await page.setViewport(viewport);
      // Through the DevTools protocol: puppeteer's own call knows no forced colours.
      const session = await page.createCDPSession();
      await session.send('Emulation.setEmulatedMedia', { features });
      await page.goto(served.server.url);
      await page.waitForFunction(() => document.body.dataset.state === 'ready');
      assert.ok(await page.evaluate((q) => matchMedia(q).matches, `(${features[0].name}: ${features[0].value})`));
      await page.select('#AirfieldListBox', 'Florennes');
      await page.select('#CityListBox', 'Koln');
      await page.click('#ComputeButton');
      const poor = [];
      let weakest = [Infinity, ''];
      await page.bringToFront();
      const ids = ['Label1', 'Label2', 'Label4', 'Label6', 'Label11', 'Label13', 'Label15', 'HeadingLabel',
        'FromEdit', 'FromXEdit', 'MPHEdit', 'KilometerEdit', 'ComputeButton', 'ClearButton', 'Button1',
        'AirfieldListBox', 'KeepScreenOnLabel'];
      for (const id of ids) {
        // Inside the element's frame: its text and its own background alone.
        const box = await (await page.$(`#${id}`)).boundingBox();
        const inset = Math.min(3, box.width / 4, box.height / 4);
        const shot = await page.screenshot({ encoding: 'base64', clip: {
          x: box.x + inset, y: box.y + inset, width: box.width - 2 * inset, height: box.height - 2 * inset } });
        const ratio = await screenshotContrast(decoder, shot);
        if (ratio < 4.5) poor.push(`${id} ${ratio.toFixed(2)}:1`);
        if (ratio < weakest[0]) weakest = [ratio, id];
      }
      t.diagnostic(`the weakest text: ${weakest[1]} at ${weakest[0].toFixed(2)}:1`);
      await decoder.close();
      assert.deepEqual(poor, [], `texts under 4.5:1 in the ${scheme} scheme`);
      await page.close();
    });
  }
});
