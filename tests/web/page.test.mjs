// The page as a user meets it, in each engine (support.mjs): real clicks and
// keys (page.mouse, page.keyboard), the page's own controls read back.
import { test, describe, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { start } from './serve.mjs';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checkout, launch, openPage, sampleData, servedSite, site, pageSkip, lacks, errorsOf, options, clickOption,
  pickByName, typeInto,
} from './support.mjs';

const skip = pageSkip();

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent.trim());
const computeEnabled = (page) => page.$eval('#ComputeButton', (e) => !e.disabled);
const compass = (page) => page.$eval('#Compass1', (e) => e.getAttribute('aria-label'));
const results = (page) => Promise.all(['MilesEdit', 'KilometerEdit', 'MPHEdit', 'KormundTimeEdit'].map((id) => value(page, id)));
const ends = (page) =>
  Promise.all(['FromEdit', 'FromXEdit', 'FromZEdit', 'ToEdit', 'ToXEdit', 'ToZEdit'].map((id) => value(page, id)));
const dialogOpen = (page) => page.$eval('#MessageBox', (d) => d.open);

// The message box now open, as {title, text}, closed with its OK button.
async function answerMessage(page) {
  await page.waitForFunction(() => document.getElementById('MessageBox')?.open, { timeout: 5000 });
  const message = { title: await text(page, 'MessageTitle'), text: await text(page, 'MessageText') };
  await (await page.$('#MessageOk')).click();
  await page.waitForFunction(() => !document.getElementById('MessageBox').open, { timeout: 5000 });
  return message;
}

async function compute(page) {
  await (await page.$('#ComputeButton')).click();
}

async function florennesToKoln(page) {
  await pickByName(page, 'AirfieldListBox', 'Florennes');
  await pickByName(page, 'CityListBox', 'Koln');
}

// The map shown, and the pointer moved onto pixel (x, y) of Image1 and
// clicked there; the scrolled region brings that pixel into view first.
async function clickMap(page, x, y) {
  const point = await page.$eval(
    '#Image1',
    (canvas, x, y) => {
      for (let e = canvas.parentElement; e; e = e.parentElement) {
        if (e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth) {
          const view = e.getBoundingClientRect();
          const box = canvas.getBoundingClientRect();
          e.scrollLeft += box.left + x - (view.left + view.width / 2);
          e.scrollTop += box.top + y - (view.top + view.height / 2);
        }
      }
      canvas.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const box = canvas.getBoundingClientRect();
      let px = box.left + ((x + 0.5) * box.width) / canvas.width;
      let py = box.top + ((y + 0.5) * box.height) / canvas.height;
      const hit = document.elementFromPoint(px, py) === canvas;
      return { x: px, y: py, hit };
    },
    x,
    y,
  );
  assert.ok(point.hit, `pixel (${x}, ${y}) of the map is under the pointer`);
  await page.mouse.move(point.x - 3, point.y - 3);
  await page.mouse.move(point.x, point.y);
  await page.mouse.click(point.x, point.y);
}

async function showMap(page) {
  await (await page.$('#Button1')).click();
  await page.waitForFunction(() => document.getElementById('Image1')?.checkVisibility?.() ?? true, { timeout: 5000 });
}

describe('the page', { skip }, () => {
  const served = servedSite();
  let page;
  beforeEach(async () => {
    page = await openPage(served.browser, served.server.url);
  });
  afterEach(async () => {
    assert.deepEqual(await errorsOf(page), [], 'the page threw nothing');
    await page.close();
  });

  test('a normal start: lists filled, Compute disabled, compass at 0, no message', async () => {
    assert.deepEqual(await options(page, 'AirfieldListBox'), sampleData()['Airfields.txt'].toString('latin1')
      .split(/\r?\n/).slice(1).filter((_, i) => i % 6 === 0).filter(Boolean));
    assert.equal((await options(page, 'CityListBox')).length, 38);
    assert.ok((await options(page, 'BridgeListBox')).length > 0);
    assert.equal(await computeEnabled(page), false);
    assert.equal(await compass(page), 'Heading 0 degrees');
    assert.equal(await dialogOpen(page), false);
    assert.deepEqual(await results(page), ['0', '0', '', '0']);
  });

  test('Florennes then Koln by mouse, Compute, then Clear keeps the results', async () => {
    await pickByName(page, 'AirfieldListBox', 'Florennes');
    assert.deepEqual(await ends(page), ['Florennes', '6860', '54915', '', '', '']);
    assert.equal(await computeEnabled(page), false, 'one pick leaves Compute as it was');
    await pickByName(page, 'CityListBox', 'Koln');
    assert.deepEqual(await ends(page), ['Florennes', '6860', '54915', 'Koln', '172209', '132331']);
    assert.equal(await computeEnabled(page), true);
    await compute(page);
    assert.equal(await text(page, 'HeadingLabel'), '65');
    assert.equal(await compass(page), 'Heading 65 degrees');
    const shown = ['113.45', '182.57', '0 hr. 27 min. 14 sec.', '1634'];
    assert.deepEqual(await results(page), shown);

    await (await page.$('#ClearButton')).click();
    assert.deepEqual(await ends(page), ['', '', '', '', '', '']);
    assert.equal(await text(page, 'HeadingLabel'), '');
    assert.equal(await compass(page), 'Heading 0 degrees');
    assert.equal(await computeEnabled(page), false);
    assert.deepEqual(await results(page), shown, 'Clear keeps the last results');
  });

  test('arrow keys in a list: one pick per step', async () => {
    const bridges = await options(page, 'BridgeListBox');
    await clickOption(page, 'BridgeListBox', 0);
    await page.keyboard.press('ArrowDown');
    assert.deepEqual([await value(page, 'FromEdit'), await value(page, 'ToEdit')], [bridges[0], bridges[1]]);
    assert.equal(await computeEnabled(page), true);
    await page.keyboard.press('ArrowDown');
    assert.deepEqual([await value(page, 'FromEdit'), await value(page, 'ToEdit')], [bridges[2], bridges[1]],
      'the third pick starts a new pair; To stays');
    await page.keyboard.press('ArrowUp');
    assert.deepEqual([await value(page, 'FromEdit'), await value(page, 'ToEdit')], [bridges[2], bridges[1]]);
    assert.equal(await value(page, 'ToEdit'), bridges[1]);
  });

  test('typed positions after two picks give the heading too; a click on Compute leaves the field', async () => {
    await florennesToKoln(page);
    await typeInto(page, 'FromXEdit', '100000');
    await typeInto(page, 'FromZEdit', '100000');
    await typeInto(page, 'ToXEdit', '103000');
    // Left by pressing Compute: the field's value counts for this Compute.
    await typeInto(page, 'ToZEdit', '104000', () => compute(page));
    assert.equal(await text(page, 'HeadingLabel'), '37');
    assert.deepEqual(await results(page), ['3.11', '5.00', '0 hr. 0 min. 45 sec.', '45']);
    assert.deepEqual(await ends(page), ['Florennes', '100000', '100000', 'Koln', '103000', '104000'],
      'typing changes no name');
    // After a heading, a changed end moves the distance only.
    await typeInto(page, 'ToXEdit', '160000');
    await typeInto(page, 'ToZEdit', '180000');
    await compute(page);
    assert.equal(await text(page, 'HeadingLabel'), '37');
    assert.deepEqual(await results(page), ['62.14', '100.00', '0 hr. 14 min. 55 sec.', '895']);
  });

  test('typed-position errors: the format box empties the field, the integer box keeps it', async () => {
    await florennesToKoln(page);
    await typeInto(page, 'FromXEdit', '12a');
    assert.deepEqual(await answerMessage(page), { title: 'Error', text: 'Invalid Numerical Format' });
    // Emptied once the box has closed, which its close event says a moment later.
    await page.waitForFunction(() => document.getElementById('FromXEdit').value === '', { timeout: 2000 })
      .catch(() => {});
    assert.equal(await value(page, 'FromXEdit'), '');
    await typeInto(page, 'ToZEdit', '2147483648');
    assert.deepEqual(await answerMessage(page), {
      title: 'Talvane',
      text: "'2147483648' is not a valid integer value.",
    });
    assert.equal(await value(page, 'ToZEdit'), '2147483648');
    // Both coordinates kept what the picks gave them.
    await compute(page);
    assert.equal(await text(page, 'HeadingLabel'), '65');
    assert.deepEqual(await results(page), ['113.45', '182.57', '0 hr. 27 min. 14 sec.', '1634']);
  });

  test('two map clicks at one point: the heading fails, results stay, and again', async () => {
    const before = await results(page);
    await showMap(page);
    await clickMap(page, 300, 200);
    await clickMap(page, 300, 200);
    assert.deepEqual(await ends(page), ['Selected From Map', '60890', '107908', 'Selected From Map', '60890', '107908']);
    assert.equal(await computeEnabled(page), true);
    for (let press = 1; press <= 2; press++) {
      await compute(page);
      assert.deepEqual(await answerMessage(page), { title: 'Talvane', text: 'Invalid floating point operation.' },
        `press ${press}`);
      assert.deepEqual(await results(page), before, `press ${press}`);
      assert.equal(await text(page, 'HeadingLabel'), '');
      assert.equal(await compass(page), 'Heading 0 degrees');
    }
  });

  test('Select From Map: a click picks the point, the results stay in view', async () => {
    assert.equal(await page.$eval('#Image1', (e) => e.checkVisibility()), false, 'the map is hidden at first');
    await florennesToKoln(page);
    await compute(page);
    await showMap(page);
    assert.equal(await page.$eval('#Image1', (e) => e.checkVisibility()), true);
    assert.deepEqual(await page.$eval('#Image1', (e) => {
      const box = e.getBoundingClientRect();
      return [Math.round(box.width), Math.round(box.height)];
    }), [1149, 741]);
    await clickMap(page, 573, 369);
    assert.deepEqual((await ends(page)).slice(0, 3), ['Selected From Map', '116116', '74074']);
    // The fields a user reads while picking: shown, and not under the map.
    for (const id of ['MilesEdit', 'KilometerEdit', 'MPHEdit', 'KormundTimeEdit', 'FromEdit', 'ComputeButton']) {
      const seen = await page.$eval(`#${id}`, (e) => {
        e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const box = e.getBoundingClientRect();
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return e.checkVisibility() && (top === e || e.contains(top));
      });
      assert.ok(seen, `${id} can be seen while the map shows`);
    }
    assert.deepEqual(await results(page), ['113.45', '182.57', '0 hr. 27 min. 14 sec.', '1634']);
    // The second map pick completes the route.
    await clickMap(page, 0, 0);
    assert.deepEqual((await ends(page)).slice(3), ['Selected From Map', '202', '147948']);
    assert.equal(await computeEnabled(page), true);
  });

  test("the map is the sample map's own pixels, Florennes marked in the Allied blue", async () => {
    await showMap(page);
    // The picture as the page decodes it, against the BMP's pixels as read
    // here; its bytes come back as base64, which every driver carries fast.
    const decoded = await page.evaluate(async () => {
      const picture = await createImageBitmap(await (await fetch('map.webp')).blob());
      const canvas = new OffscreenCanvas(picture.width, picture.height);
      const g = canvas.getContext('2d');
      g.drawImage(picture, 0, 0);
      const data = g.getImageData(0, 0, picture.width, picture.height).data;
      let bytes = '';
      for (let i = 0; i < data.length; i += 0x8000) bytes += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { width: picture.width, height: picture.height, rgba: btoa(bytes) };
    });
    const shown = { ...decoded, rgba: Buffer.from(decoded.rgba, 'base64') };
    const bmp = readFileSync(join(checkout, 'data', 'ColorMap.bmp'));
    const width = bmp.readInt32LE(18), height = bmp.readInt32LE(22), offset = bmp.readUInt32LE(10);
    assert.equal(bmp.readUInt16LE(28), 24, 'the sample map is a 24-bit BMP');
    assert.deepEqual([shown.width, shown.height], [width, height]);
    const stride = Math.ceil((width * 3) / 4) * 4;
    let differ = 0;
    for (let y = 0; y < height; y++) {
      const row = offset + (height - 1 - y) * stride;  // bottom-up rows
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4, j = row + x * 3;
        if (shown.rgba[i] !== bmp[j + 2] || shown.rgba[i + 1] !== bmp[j + 1] || shown.rgba[i + 2] !== bmp[j]) differ++;
      }
    }
    assert.equal(differ, 0, 'pixels of map.webp that differ from ColorMap.bmp');
    // Florennes (6860, 54915) is on pixel (34, 466): a white box outlined in blue.
    const pixel = (x, y) => page.$eval('#Image1', (c, x, y) => [...c.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)], x, y);
    assert.deepEqual(await pixel(30, 466), [0, 0, 255]);
    assert.deepEqual(await pixel(34, 466), [255, 255, 255]);
  });

  test('every control is named by its label', { skip: lacks('aria') }, async () => {
    const names = [
      ['ComputeButton', 'Compute'], ['ClearButton', 'Clear'], ['Button1', 'Select From Map'],
      ['AirfieldListBox', 'Airfields'], ['BridgeListBox', 'Bridges'], ['CityListBox', 'Cities'],
      ['FromXEdit', 'From Pos X'], ['FromZEdit', 'From Pos Z'], ['ToXEdit', 'To Pos X'], ['ToZEdit', 'To Pos Z'],
      ['MilesEdit', 'Miles'], ['KilometerEdit', 'Kilometers'], ['MPHEdit', 'Flight Time @ 250 MPH'],
      ['KormundTimeEdit', 'Kormund Time'],
    ];
    for (const [id, name] of names) {
      const node = await page.$(`::-p-aria(${name})`);
      assert.equal(node && (await node.evaluate((e) => e.id)), id, `the control named "${name}"`);
    }
  });
});

describe('the page under a German browser', { skip }, () => {
  test('distances with a decimal comma', async () => {
    const server = await start(site);
    const browser = await launch({ lang: 'de-DE' });
    try {
      const page = await openPage(browser, server.url, { lang: 'de-DE' });
      assert.equal(await page.evaluate(() => navigator.language), 'de-DE');
      await florennesToKoln(page);
      await compute(page);
      assert.deepEqual(await results(page), ['113,45', '182,57', '0 hr. 27 min. 14 sec.', '1634']);
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

describe('the page on damaged place files', { skip }, () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });
  const towns = sampleData()['Towns.Txt'].toString('latin1').split(/\r?\n/);
  towns[1] = '1972a';
  for (const [what, overrides, message] of [
    ['a letter in a number line of Towns.Txt', { '/data/Towns.Txt': Buffer.from(towns.join('\r\n'), 'latin1') },
      'Invalid numeric input.'],
    ['BridName.Txt missing', { '/data/BridName.Txt': null }, 'File not found.'],
  ]) {
    test(what, async () => {
      const server = await start(site, { overrides });
      try {
        const page = await openPage(browser, server.url);
        assert.deepEqual(await answerMessage(page), { title: 'Talvane', text: message });
        assert.deepEqual([await options(page, 'AirfieldListBox'), await options(page, 'BridgeListBox')], [[], []]);
        assert.equal((await options(page, 'CityListBox')).length, 38);
        assert.equal(await computeEnabled(page), true);
        assert.equal(await compass(page), 'Heading 330 degrees');
        // Still usable: Compute shows a zero route, and the cities pick.
        await compute(page);
        assert.deepEqual(await results(page), ['0.00', '0.00', '0 hr. 0 min. 0 sec.', '0']);
        // And the list still picks: item 1's record was never read.
        await clickOption(page, 'CityListBox', 1);
        assert.deepEqual((await ends(page)).slice(0, 3), ['', '0', '0']);
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await server.close();
      }
    });
  }
});
