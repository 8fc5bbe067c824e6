// The page as a kneeboard, in headless Debian Chromium with touch: a tablet
// or a phone propped beside the simulator. Two places tapped and Compute,
// and the whole answer is on the screen, large enough to read from the
// seat; a finger picks what a mouse picks; the screen can be kept on.
// Each layout's screenshot is left in build-web/kneeboard/ to be looked at.
// The page as a kneeboard, with a finger: a tablet or a phone propped
// beside the simulator, in each engine (support.mjs) at the sizes it can
// show. Two places tapped and Compute, and the whole answer is on the
// screen, large enough to read from the seat; a finger picks what a mouse
// picks; the screen can be kept on. Each layout's screenshot is left in
// build-web/kneeboard/ to be looked at.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { checkout, engine, errorsOf, lacks, openPage, pageSkip, servedSite } from './support.mjs';

const skip = pageSkip();
const shots = join(checkout, 'build-web', 'kneeboard');

const sizes = [
  ['a phone', 390, 844],
  ['a phone on its side', 844, 390],
  ['a tablet', 768, 1024],
  ['a tablet on its side', 1024, 768],
  ['a large tablet on its side', 1180, 820],
];
// Chromium emulates a touch screen page by page, Firefox is started with a
// touch screen's pointer; WebKitGTK, with its mouse, shows the kneeboard
// only where it is narrower than the window, and never under 447 px.
const cannotShow = (width) => lacks('narrow', width) || (engine === 'webkit' && width > 780 && lacks('coarse'));

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The page at this size, under a finger where the engine emulates one.
async function open(served, { width, height, touch = false }) {
  const viewport = engine === 'chromium' && touch
    ? { width, height, deviceScaleFactor: 2, hasTouch: true, isMobile: true } : { width, height };
  const page = await openPage(served.browser, served.server.url, { viewport });
  if (engine === 'chromium') page.cdp = await page.createCDPSession();
  return page;
}

// Fingers on the screen, through Chromium's DevTools protocol: each step is
// a list of touch points, [] lifts them.
async function fingers(page, steps) {
  let down = 0;
  for (const points of steps) {
    const touchPoints = points.map(([x, y], id) => ({ x, y, id, radiusX: 8, radiusY: 8 }));
    const type = points.length === 0 ? 'touchEnd' : down === 0 ? 'touchStart' : 'touchMove';
    if (type === 'touchMove' && points.length > down) {
      // A second finger joins.
      await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
    } else {
      await page.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    }
    down = points.length;
  }
  await settle(page);
}
// One tap: the driver's own elsewhere (in WebKitGTK, a mouse's click).
async function tapAt(page, x, y) {
  if (engine === 'chromium') return fingers(page, [[[x, y]], []]);
  await page.touchscreen.tap(x, y);
  await settle(page);
}

// A row of a list brought into the list's view and the list into the
// screen's, as a finger scrolls to it, then tapped.
async function tapRow(page, list, name) {
  const point = await page.$eval(`#${list}`, (select, name) => {
    const option = [...select.options].find((o) => o.text === name);
    select.scrollIntoView({ block: 'nearest' });
    const top = option.getBoundingClientRect().top - select.getBoundingClientRect().top;
    if (top < 0 || top + option.offsetHeight > select.clientHeight) select.scrollTop += top - select.clientHeight / 2;
    const box = option.getBoundingClientRect();
    return [box.left + box.width / 3, box.top + box.height / 2];
  }, name);
  await tapAt(page, ...point);
}

// A control scrolled into view, as a finger reaches it, then tapped.
async function tapControl(page, id) {
  const point = await page.$eval(`#${id}`, (e) => {
    const box = e.getBoundingClientRect();
    if (box.top < 0 || box.bottom > innerHeight) e.scrollIntoView({ block: 'nearest' });
    const b = e.getBoundingClientRect();
    return [b.left + b.width / 2, b.top + b.height / 2];
  });
  await tapAt(page, ...point);
}

describe('the page as a kneeboard', { skip }, () => {
  const served = servedSite({ coarse: true });

  for (const [what, width, height] of sizes) {
    test(`on ${what} (${width}x${height}): after two taps and Compute the whole answer is in view, read at arm's length, in one order`,
      { skip: cannotShow(width) }, async (t) => {
      const page = await open(served, { width, height, touch: true });
      assert.ok(await page.evaluate(() => matchMedia('(max-width: 780px), (pointer: coarse)').matches), 'the kneeboard shows');
      await tapRow(page, 'AirfieldListBox', 'Florennes');
      await tapRow(page, 'CityListBox', 'Koln');
      await tapControl(page, 'ComputeButton');
      await settle(page);
      assert.deepEqual(await Promise.all(['FromEdit', 'ToEdit', 'MilesEdit', 'KilometerEdit', 'MPHEdit', 'KormundTimeEdit']
        .map((id) => value(page, id))), ['Florennes', 'Koln', '113.45', '182.57', '0 hr. 27 min. 14 sec.', '1634']);
      assert.equal(await page.$eval('#HeadingLabel', (e) => e.textContent), '65');

      const seen = await page.evaluate(() => {
        const answer = ['HeadingLabel', 'Compass1', 'FromEdit', 'ToEdit', 'MilesEdit', 'KilometerEdit', 'MPHEdit',
          'KormundTimeEdit'];
        const hidden = [];
        const sizes = {};
        for (const id of answer) {
          const e = document.getElementById(id);
          const b = e.getBoundingClientRect();
          const inside = b.top >= 0 && b.left >= 0 && b.bottom <= innerHeight && b.right <= innerWidth;
          const atCentre = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
          const cut = e.tagName === 'INPUT' && e.scrollWidth > e.clientWidth;
          if (!inside || !(atCentre === e || e.contains(atCentre) || id === 'Compass1') || cut)
            hidden.push(`${id} at ${Math.round(b.top)}..${Math.round(b.bottom)}${cut ? ', its text cut' : ''}`);
          sizes[id] = { font: parseFloat(getComputedStyle(e).fontSize), width: b.width, height: b.height };
        }
        const form = document.getElementById('Form1').getBoundingClientRect();
        return { hidden, sizes, margins: [form.left, innerWidth - form.right],
          wide: document.documentElement.scrollWidth > innerWidth };
      });
      assert.deepEqual(seen.hidden, [], 'parts of the answer out of view');
      assert.ok(seen.sizes.HeadingLabel.font >= 32 && seen.sizes.HeadingLabel.height >= 32,
        `the heading is ${seen.sizes.HeadingLabel.font} px text`);
      for (const id of ['FromEdit', 'ToEdit', 'MilesEdit', 'KilometerEdit', 'MPHEdit', 'KormundTimeEdit'])
        assert.ok(seen.sizes[id].font >= 20, `${id} is ${seen.sizes[id].font} px text`);
      assert.ok(seen.sizes.Compass1.width >= 184 && seen.sizes.Compass1.height >= 184, 'the compass at its window size');
      assert.equal(seen.wide, false, 'the page is wider than the screen');
      assert.ok(Math.abs(seen.margins[0] - seen.margins[1]) <= 1, `margins left and right: ${seen.margins}`);

      // Every target a finger can hit, list rows included.
      const small = await page.evaluate(() => [...document.querySelectorAll('button, input, select, option, #Image1')]
        .filter((e) => !e.closest('[hidden]') && e.getClientRects().length > 0)
        .map((e) => [e.id || e.textContent, e.getBoundingClientRect()])
        .filter(([, b]) => b.width < 24 || b.height < 24).map(([name, b]) => `${name} ${b.width}x${b.height}`));
      assert.deepEqual(small, [], 'targets under 24 x 24 CSS px');

      // The order read and the order seen: no element of the window's
      // controls and labels is placed before the one ahead of it in the
      // document: above it in its column, left of it in its row, or both.
      const backwards = await page.evaluate(() => {
        const shown = [...document.getElementById('Form1').children].filter((e) => e.getClientRects().length > 0 &&
          getComputedStyle(e).clipPath === 'none');
        const wrong = [];
        for (let i = 1; i < shown.length; i++) {
          const [a, b] = [shown[i - 1].getBoundingClientRect(), shown[i].getBoundingClientRect()];
          const overlapX = b.left < a.right - 1 && a.left < b.right - 1;
          const overlapY = b.top < a.bottom - 1 && a.top < b.bottom - 1;
          const [above, left] = [b.bottom <= a.top + 1, b.right <= a.left + 1];
          if ((above && (overlapX || left)) || (left && overlapY))
            wrong.push(`${shown[i].id} before ${shown[i - 1].id}`);
        }
        return wrong;
      });
      assert.deepEqual(backwards, [], 'elements placed against the order of the document');
      // Tab visits the controls in the document's order.
      const documentOrder = await page.evaluate(() => [...document.querySelectorAll('#Form1 input, #Form1 button, #Form1 select')]
        .filter((e) => !e.disabled).map((e) => e.id));
      await page.focus(`#${documentOrder[0]}`);
      const tabbed = [documentOrder[0]];
      for (let i = 1; i < documentOrder.length; i++) {
        await page.keyboard.press('Tab');
        tabbed.push(await page.evaluate(() => document.activeElement.id));
      }
      assert.deepEqual(tabbed, documentOrder, 'the order Tab visits');
      await t.test('a screen reader meets them in the same order', { skip: lacks('devtools') }, async () => {
        const read = [];
        (function walk(node) {
          if (node.name) read.push(node.name);
          for (const child of node.children || []) walk(child);
        })(await page.accessibility.snapshot({ root: await page.$('#Form1') }));
        const names = ['Heading 65 degrees', 'From', 'To', 'Miles', 'Kilometers', 'Flight Time @ 250 MPH', 'Kormund Time',
          'Compute', 'Clear', 'Select From Map', 'Airfields', 'Bridges', 'Cities', 'From Pos X', 'From Pos Z', 'To Pos X',
          'To Pos Z'];
        // Each name at its first reading: a label's text, then the control it names.
        assert.deepEqual(read.filter((n, i) => names.includes(n) && read.indexOf(n) === i), names,
          'the order a screen reader reads');
      });

      mkdirSync(shots, { recursive: true });
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: join(shots, `${engine}-${width}x${height}.png`) });
      assert.deepEqual(await errorsOf(page), []);
      await page.close();
    });
  }

  test('a tap on the row already selected picks it again', { skip: lacks('touch') }, async () => {
    const page = await open(served, { width: 390, height: 844, touch: true });
    await tapRow(page, 'AirfieldListBox', 'Florennes');
    await tapRow(page, 'CityListBox', 'Koln');
    await tapControl(page, 'ComputeButton');
    await tapControl(page, 'ClearButton');
    assert.equal(await value(page, 'FromEdit'), '', 'Clear emptied the route');
    // Clear keeps the lists' selections: Florennes is still the selected row.
    assert.equal(await page.$eval('#AirfieldListBox', (e) => e.value), 'Florennes');
    await tapRow(page, 'AirfieldListBox', 'Florennes');
    assert.deepEqual([await value(page, 'FromEdit'), await value(page, 'FromXEdit')], ['Florennes', '6860']);
    await tapRow(page, 'AirfieldListBox', 'Florennes');
    assert.deepEqual([await value(page, 'ToEdit'), await page.$eval('#ComputeButton', (e) => e.disabled)],
      ['Florennes', false], 'a second tap on it is the second pick');
    await page.close();
  });

  test('a swipe inside a list scrolls the list, never the page away from the route', { skip: lacks('devtools') }, async () => {
    const page = await open(served, { width: 390, height: 844, touch: true });
    const box = await page.$eval('#BridgeListBox', (e) => {
      e.scrollIntoView({ block: 'center' });
      const b = e.getBoundingClientRect();
      return { x: b.left + b.width / 2, top: b.top, bottom: b.bottom };
    });
    const pageAt = await page.evaluate(() => scrollY);
    // Upward swipes, many more than the list is long.
    for (let i = 0; i < 6; i++) {
      const steps = [];
      for (let y = box.bottom - 20; y > box.top + 20; y -= 25) steps.push([[box.x, y]]);
      await fingers(page, [...steps, []]);
    }
    await new Promise((r) => setTimeout(r, 300));
    const after = await page.$eval('#BridgeListBox', (e) => ({ list: e.scrollTop, end: e.scrollHeight - e.clientHeight, page: scrollY }));
    assert.ok(after.list >= after.end - 1, `the list scrolled to its end (${after.list} of ${after.end})`);
    assert.equal(after.page, pageAt, 'the page stayed where it was');
    await page.close();
  });

  test('on the map a tap picks the point under the finger; a pan and a pinch pick nothing', { skip: lacks('devtools') },
    async () => {
    const page = await open(served, { width: 390, height: 844, touch: true });
    await tapControl(page, 'Button1');
    await page.waitForFunction(() => !document.getElementById('Form2').hidden);
    await page.$eval('#MapScroll', (e) => e.scrollIntoView({ block: 'end' }));
    await settle(page);
    const at = () => page.$eval('#Image1', (c) => {
      const view = document.getElementById('MapScroll').getBoundingClientRect();
      const box = c.getBoundingClientRect();
      return { view: [view.left, view.top, view.width, view.height], box: [box.left, box.top] };
    });
    assert.equal(await page.$eval('#Image1', (c) => c.getBoundingClientRect().width), 1149,
      'the map keeps one CSS pixel per map pixel');
    const routeFields = () => Promise.all(['FromEdit', 'FromXEdit', 'FromZEdit'].map((id) => value(page, id)));
    const { view, box } = await at();
    // Within pixel (c, r): a click there picks column c + 1, height 739 - r.
    const [x, y] = [view[0] + view[2] / 2 + 0.3, view[1] + view[3] / 2 + 0.3];
    const [c, r] = [Math.floor(x - box[0]), Math.floor(y - box[1])];
    await tapAt(page, x, y);
    assert.deepEqual(await routeFields(),
      ['Selected From Map', String(Math.round((c + 1) * 202.29268)), String(Math.round((739 - r) * 200.2))]);

    await tapControl(page, 'ClearButton');
    await page.$eval('#MapScroll', (e) => e.scrollIntoView({ block: 'end' }));
    await settle(page);
    const before = await at();
    const [cx, cy] = [before.view[0] + before.view[2] / 2, before.view[1] + before.view[3] / 2];
    const pan = [];
    for (let d = 0; d <= 80; d += 10) pan.push([[cx - d, cy - d / 2]]);
    await fingers(page, [...pan, []]);
    const panned = await at();
    assert.notDeepEqual(panned.box, before.box, 'the drag panned the map');
    assert.deepEqual(await routeFields(), ['', '', ''], 'a pan picks nothing');

    const pinch = [];
    for (let d = 10; d <= 70; d += 10) pinch.push([[cx - d, cy], [cx + d, cy]]);
    await fingers(page, [...pinch, []]);
    assert.deepEqual(await routeFields(), ['', '', ''], 'a pinch picks nothing');
    await page.close();
  });
});

describe('the page beside the simulator, at any size', { skip }, () => {
  const served = servedSite();

  test('"Keep screen on" holds a wake lock while the page is in view, takes it again when it comes back, and says so when refused',
    { skip: lacks('devtools') }, async () => {
    const page = await served.browser.newPage();
    // Every lock the page takes, kept to see whether it is still held.
    await page.evaluateOnNewDocument(() => {
      window.talvaneLocks = [];
      const request = navigator.wakeLock.request.bind(navigator.wakeLock);
      navigator.wakeLock.request = async (type) => {
        const lock = await request(type);
        window.talvaneLocks.push(lock);
        return lock;
      };
    });
    const cdp = await page.createCDPSession();
    const origin = new URL(served.server.url).origin;
    const permit = (setting) => cdp.send('Browser.setPermission', { permission: { name: 'screen-wake-lock' }, setting, origin });
    const { windowId } = await cdp.send('Browser.getWindowForTarget');
    const show = (windowState) => cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState } });
    const state = () => page.evaluate(() => ({
      on: KeepScreenOn.checked, said: KeepScreenOnStatus.textContent, held: talvaneLocks.map((l) => !l.released),
      visible: document.visibilityState === 'visible' }));
    const until = (check) => page.waitForFunction(check, { timeout: 5000 });
    await page.goto(served.server.url);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    assert.deepEqual(await state(), { on: false, said: '', held: [], visible: true }, 'off at every load');

    await permit('denied');
    await page.click('#KeepScreenOn');
    await until(() => KeepScreenOnStatus.textContent !== '');
    const refused = await state();
    assert.equal(refused.on, false, 'a refused switch goes back off');
    assert.match(refused.said, /^The browser would not keep the screen on/);
    assert.deepEqual(refused.held, []);

    await permit('granted');
    await page.click('#KeepScreenOn');
    await until(() => talvaneLocks.length === 1);
    assert.deepEqual(await state(), { on: true, said: 'The screen stays on while Talvane is in view.', held: [true], visible: true });
    await show('minimized');
    await until(() => document.visibilityState === 'hidden');
    assert.deepEqual((await state()).held, [false], 'the browser lets the lock go while the page is hidden');
    await show('normal');
    await until(() => talvaneLocks.length === 2);
    assert.deepEqual(await state(), { on: true, said: 'The screen stays on while Talvane is in view.', held: [false, true], visible: true },
      'taken again when the page is back in view');
    await page.click('#KeepScreenOn');
    await until(() => talvaneLocks[1].released);
    assert.deepEqual(await state(), { on: false, said: '', held: [false, false], visible: true }, 'let go when turned off');
    await page.close();

    // A browser without the interface: the switch says so, and the page works.
    const bare = await served.browser.newPage();
    await bare.evaluateOnNewDocument(() => { delete Navigator.prototype.wakeLock; });
    await bare.goto(served.server.url);
    await bare.waitForFunction(() => document.body.dataset.state === 'ready');
    assert.deepEqual(await bare.evaluate(() => [KeepScreenOn.disabled, KeepScreenOnStatus.textContent]),
      [true, 'This browser cannot keep the screen on.']);
    await bare.close();
  });

  test('the window\u2019s arrangement at a desk: every control at its place in the window, one CSS pixel to a layout pixel', async () => {
    const page = await open(served, { width: 1280, height: 1000 });
    const misplaced = await page.evaluate(() => {
      const form = document.getElementById('Form1').getBoundingClientRect();
      const wrong = [];
      if (form.width !== 771 || form.height !== 608) wrong.push(`the window ${form.width}x${form.height}`);
      for (const e of document.querySelectorAll('#Form1 > [style*="--x"]')) {
        const b = e.getBoundingClientRect();
        const want = Object.fromEntries(['x', 'y', 'w', 'h'].map((k) => [k, parseFloat(e.style.getPropertyValue(`--${k}`))]));
        const got = { x: b.left - form.left, y: b.top - form.top, w: b.width, h: b.height };
        if (got.x !== want.x || got.y !== want.y || (want.w && got.w !== want.w) || (want.h && got.h !== want.h))
          wrong.push(`${e.id || e.className} at ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
      }
      return wrong;
    });
    assert.deepEqual(misplaced, []);
    await page.close();
  });

  test('after a click on the map no cross-hair is left standing; the keyboard brings it back where the click was', async () => {
    const page = await open(served, { width: 1280, height: 1000 });
    await page.click('#Button1');
    await page.waitForFunction(() => !document.getElementById('Form2').hidden);
    // The map as drawn against the picture: rows through a cross-hair's
    // place, at the keyboard's first spot and where the click goes.
    const crossed = (x, y) => page.$eval('#Image1', async (canvas, x, y) => {
      const picture = await createImageBitmap(await (await fetch('map.webp')).blob());
      const plain = new OffscreenCanvas(picture.width, picture.height).getContext('2d');
      plain.drawImage(picture, 0, 0);
      const shown = canvas.getContext('2d').getImageData(x - 12, y, 26, 1).data;
      const drawn = plain.getImageData(x - 12, y, 26, 1).data;
      return shown.some((v, i) => v !== drawn[i]);
    }, x, y);
    await page.waitForFunction(() => document.getElementById('Image1').getContext('2d').getImageData(600, 300, 1, 1).data[3] > 0);
    const box = await (await page.$('#Image1')).boundingBox();
    const view = await (await page.$('#MapScroll')).boundingBox();
    // A pixel in view, away from the markers.
    const [x, y] = [Math.floor(view.x + view.width / 2 - box.x), Math.floor(view.y + view.height / 2 - box.y)];
    await page.mouse.click(box.x + x + 0.5, box.y + y + 0.5);
    assert.equal(await value(page, 'FromEdit'), 'Selected From Map');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'Image1', 'the click focused the map');
    assert.deepEqual([await crossed(573, 369), await crossed(x, y)], [false, false], 'a cross-hair drawn after the click');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual([await crossed(573, 369), await crossed(x + 1, y)], [false, true], 'the keyboard\u2019s cross-hair');
    await page.close();
  });

  // The window greys a disabled button's text; so does the page, in each
  // scheme, the contrast theme with the system's own GrayText.
  for (const [scheme, features] of [
    ['light', [{ name: 'prefers-color-scheme', value: 'light' }]],
    ['dark', [{ name: 'prefers-color-scheme', value: 'dark' }]],
    ['contrast', [{ name: 'forced-colors', value: 'active' }]],
  ]) {
    // The light scheme is every engine's own; the others are emulated.
    test(`a disabled Compute looks disabled in the ${scheme} scheme`, { skip: scheme !== 'light' && lacks('devtools') }, async () => {
      const page = await served.browser.newPage();
      if (engine === 'chromium') await (await page.createCDPSession()).send('Emulation.setEmulatedMedia', { features });
      await page.goto(served.server.url);
      await page.waitForFunction(() => document.body.dataset.state === 'ready');
      const look = () => page.$eval('#ComputeButton', (e) => {
        const probe = document.createElement('span');
        probe.style.color = 'GrayText';
        document.body.append(probe);
        const grey = getComputedStyle(probe).color;
        probe.remove();
        return { disabled: e.disabled, color: getComputedStyle(e).color, grey };
      });
      const disabled = await look();
      assert.equal(disabled.disabled, true);
      await page.select('#AirfieldListBox', 'Florennes');
      await page.select('#CityListBox', 'Koln');
      const enabled = await look();
      assert.equal(enabled.disabled, false);
      assert.notEqual(disabled.color, enabled.color, 'the same text colour disabled and enabled');
      if (scheme === 'contrast') assert.equal(disabled.color, disabled.grey, 'GrayText when disabled');
      await page.close();
    });
  }
});
