// The route core as the web page gets it, WebAssembly under Node: the same
// worked figures as the desktop's, through the page's binding (picks, typed
// positions, Compute, Clear, the map, a player's map picture and start-up).
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { sampleData, startedCore, siteBuilt, site, checkout } from './support.mjs';

const built = siteBuilt();
const skip = built ? false : `no site built in ${site}`;

// A route made ready by two picks, then moved to the given ends by typing,
// as a user would: the heading is worked out on the next Compute.
function readyRoute(t, [fromX, fromZ], [toX, toZ]) {
  t.clear();
  t.mapMove(0, 0);
  t.mapClick();
  t.mapClick();
  for (const [field, value] of [['FromX', fromX], ['FromZ', fromZ], ['ToX', toX], ['ToZ', toZ]]) {
    assert.equal(t.type(field, String(value)).status, 'ok', `${field} ${value}`);
  }
}

const texts = (r) => [r.headingText, r.kilometres, r.miles, r.time, r.total];
// What a pick shows: the end, its position and name, and the Compute button.
const shown = (p) => p && { end: p.end, xText: p.xText, zText: p.zText, name: p.name, compute: p.compute };

describe('the core under Node', { skip }, () => {
  let t;
  let sample;
  before(async () => {
    ({ t, startUp: sample } = await startedCore());
  });

  test('headings from one centre, each quadrant, the axes and the north quirk', () => {
    const centre = [100000, 100000];
    const rows = [
      [[100000, 101000], '0'], [[101000, 101000], '45'], [[101000, 100000], '90'],
      [[101000, 99000], '135'], [[100000, 99000], '179'], [[99000, 99000], '224'],
      [[99000, 100000], '269'], [[99000, 101000], '316'], [[100003, 100003], '46'],
      [[103000, 104000], '37'], [[103000, 96000], '143'], [[97000, 96000], '216'],
      [[97000, 104000], '324'], [[99999, 200000], '360'], [[100001, 200000], '1'],
      [[99999, 0], '180'], [[0, 100001], '271'],
    ];
    for (const [to, heading] of rows) {
      readyRoute(t, centre, to);
      const r = t.compute('.');
      assert.equal(r.error, '', `to ${to}`);
      assert.equal(r.headingText, heading, `heading to ${to}`);
    }
  });

  test('distances and flight times, with either decimal separator', () => {
    const rows = [
      [[100000, 100000], [103000, 104000], '5.00', '3.11', '0 hr. 0 min. 45 sec.', '45'],
      [[100000, 100000], [160000, 180000], '100.00', '62.14', '0 hr. 14 min. 55 sec.', '895'],
      [[0, 0], [300000, 400000], '500.00', '310.68', '1 hr. 14 min. 34 sec.', '4474'],
      [[0, 0], [402336, 0], '402.34', '250.00', '0 hr. 59 min. 60 sec.', '3600'],
      [[0, 0], [402400, 0], '402.40', '250.04', '1 hr. 0 min. 1 sec.', '3601'],
      [[0, 0], [125, 0], '0.13', '0.08', '0 hr. 0 min. 1 sec.', '1'],
      [[0, 0], [1005, 0], '1.01', '0.62', '0 hr. 0 min. 9 sec.', '9'],
      [[0, 0], [1, 0], '0.00', '0.00', '0 hr. 0 min. 0 sec.', '0'],
    ];
    for (const separator of ['.', ',']) {
      for (const [from, to, km, miles, time, total] of rows) {
        readyRoute(t, from, to);
        const r = t.compute(separator);
        assert.equal(r.done, true);
        assert.deepEqual(
          [r.kilometres, r.miles, r.time, r.total],
          [km.replace('.', separator), miles.replace('.', separator), time, total],
          `${from} -> ${to} with '${separator}'`,
        );
      }
    }
  });

  test('both ends at one place: the heading fails, and again on the next Compute', () => {
    readyRoute(t, [100000, 100000], [100000, 100000]);
    for (let press = 1; press <= 2; press++) {
      const r = t.compute('.');
      assert.equal(r.done, false, `press ${press}`);
      assert.equal(r.error, 'Invalid floating point operation.', `press ${press}`);
    }
    // A typed end moves the route off the point; the heading is still due.
    assert.equal(t.type('ToZ', '101000').status, 'ok');
    assert.deepEqual(texts(t.compute('.')), ['0', '1.00', '0.62', '0 hr. 0 min. 9 sec.', '9']);
  });

  test('after a heading, Compute redoes only the distance, from the typed ends', () => {
    readyRoute(t, [100000, 100000], [101000, 101000]);
    assert.equal(t.compute('.').headingText, '45');
    const again = t.compute('.');
    assert.deepEqual(texts(again), ['', '1.41', '0.88', '0 hr. 0 min. 13 sec.', '13']);
    t.type('ToX', '103000');
    t.type('ToZ', '104000');
    assert.deepEqual(texts(t.compute('.')), ['', '5.00', '3.11', '0 hr. 0 min. 45 sec.', '45']);
    // Ends at one place without a heading due: zeros, no error.
    t.type('ToX', '100000');
    t.type('ToZ', '100000');
    const r = t.compute('.');
    assert.equal(r.error, '');
    assert.deepEqual(texts(r), ['', '0.00', '0.00', '0 hr. 0 min. 0 sec.', '0']);
  });

  test('typed positions: digits only, up to 2147483647', () => {
    const invalid = { status: 'invalid', title: 'Error', message: 'Invalid Numerical Format', clearField: true };
    const rows = [
      ['', { status: 'empty', clearField: false }],
      ['12345', { status: 'ok', clearField: false }],
      ['0', { status: 'ok', clearField: false }],
      ['2147483647', { status: 'ok', clearField: false }],
      ['-500', invalid], ['+500', invalid], ['1 000', invalid], ['1.5', invalid], ['12a', invalid],
      ['١٢', invalid], // digits of another script are not ASCII digits
      ['2147483648', {
        status: 'tooLarge', title: 'Talvane',
        message: "'2147483648' is not a valid integer value.", clearField: false,
      }],
      ['99999999999999999999', {
        status: 'tooLarge', title: 'Talvane',
        message: "'99999999999999999999' is not a valid integer value.", clearField: false,
      }],
    ];
    for (const [text, want] of rows) {
      const got = t.type('ToX', text);
      const picked = Object.fromEntries(Object.keys(want).map((key) => [key, got[key]]));
      assert.deepEqual(picked, want, `typed ${JSON.stringify(text)}`);
    }
  });

  test('a refused or empty text keeps the coordinate; leading zeros are read', () => {
    readyRoute(t, [0, 0], [3000, 4000]);
    t.compute('.');
    for (const text of ['-1', '2147483648', '']) t.type('ToX', text);
    assert.equal(t.compute('.').kilometres, '5.00');
    t.type('ToX', '0003000');
    t.type('ToZ', '000');
    assert.equal(t.compute('.').kilometres, '3.00');
    // The far corner of the range, from the origin.
    t.type('ToX', '2147483647');
    t.type('ToZ', '2147483647');
    assert.deepEqual(texts(t.compute('.')), ['', '3037000.50', '1887098.93', '7548 hr. 23 min. 42 sec.', '27174222']);
  });

  test('picks: From, then To, which enables Compute; a third pick starts a new pair', () => {
    t.clear();
    const florennes = sample.airfields.indexOf('Florennes');
    const koln = sample.cities.indexOf('Koln');
    assert.ok(florennes >= 0 && koln >= 0, 'Florennes and Koln are in the sample lists');
    assert.deepEqual(shown(t.pickAirfield(florennes)),
      { end: 'From', xText: '6860', zText: '54915', name: 'Florennes', compute: 'unchanged' });
    // Half a route: Compute does nothing, typing changes nothing of that.
    assert.equal(t.compute('.').done, false);
    assert.equal(t.type('FromX', '6860').status, 'ok');
    assert.equal(t.compute('.').done, false);
    assert.deepEqual(shown(t.pickCity(koln)),
      { end: 'To', xText: '172209', zText: '132331', name: 'Koln', compute: 'enable' });
    assert.deepEqual(texts(t.compute('.')), ['65', '182.57', '113.45', '0 hr. 27 min. 14 sec.', '1634']);

    const third = t.pickBridge(0);
    assert.equal(third.end, 'From');
    assert.equal(third.name, sample.bridges[0]);
    assert.equal(third.compute, 'unchanged');
    // Compute left enabled by the last route still does nothing.
    assert.equal(t.compute('.').done, false);
    const fourth = t.pickAirfield(florennes);
    assert.deepEqual([fourth.end, fourth.compute], ['To', 'enable']);
    assert.notEqual(t.compute('.').headingText, '', 'a completed pair gets its heading');
  });

  test('an index without a record picks nothing; Clear disables Compute', () => {
    t.clear();
    for (const pick of [() => t.pickAirfield(sample.airfields.length), () => t.pickBridge(sample.bridges.length),
      () => t.pickAirfield(-1), () => t.pickCity(38)]) {
      assert.equal(pick(), null);
    }
    // Nothing was picked above: the next pick is still From.
    assert.equal(t.pickCity(0).end, 'From');
    assert.equal(t.clear().compute, 'disable');
    assert.equal(t.pickCity(0).end, 'From', 'Clear drops the half route');
  });

  test('map picks: the latest in-range pointer position, one pixel off', async () => {
    // A fresh core: the labels start at "0" only once.
    const { t: fresh } = await startedCore();
    const pick = () => {
      const p = fresh.mapClick();
      return [p.xText, p.zText, p.name];
    };
    assert.deepEqual(pick(), ['0', '148148', 'Selected From Map'], 'a click before any movement');
    const rows = [
      [[0, 0], ['202', '147948']],
      [[573, 369], ['116116', '74074']],
      // The last column and row, and anything outside, keep the last in-range position.
      [[1148, 10], ['116116', '74074']],
      [[10, 740], ['116116', '74074']],
      [[-1, -1], ['116116', '74074']],
      [[5000, 5000], ['116116', '74074']],
      [[1147, 739], ['232232', '0']],
      // The pixel an airfield at (100000, 50000) has its marker centred on.
      [[494, 490], ['100135', '49850']],
    ];
    for (const [[x, y], [xText, zText]] of rows) {
      fresh.mapMove(x, y);
      assert.deepEqual(pick(), [xText, zText, 'Selected From Map'], `pointer at (${x}, ${y})`);
    }
    fresh.delete();
  });

  test('a map pick after a list pick is the To end', () => {
    t.clear();
    t.pickAirfield(0);
    t.mapMove(573, 369);
    const p = t.mapClick();
    assert.deepEqual([p.end, p.name, p.compute], ['To', 'Selected From Map', 'enable']);
  });

  test('a normal start: lists filled, Compute disabled, compass at 0', () => {
    assert.equal(sample.error, '');
    assert.equal(sample.cities.length, 38);
    assert.ok(sample.airfields.length > 0 && sample.bridges.length > 0);
    assert.equal(sample.computeEnabled, false);
    assert.equal(sample.heading, 0);
  });
});

describe('start-up cut short by a place file', { skip }, () => {
  const damagedTowns = () => {
    const files = sampleData();
    const lines = files['Towns.Txt'].toString('latin1').split(/\r?\n/);
    lines[1] = '1972a'; // the first town's X
    files['Towns.Txt'] = Buffer.from(lines.join('\r\n'), 'latin1');
    return files;
  };
  const withoutBridges = () => {
    const files = sampleData();
    delete files['BridName.Txt'];
    return files;
  };
  for (const [what, files, message] of [
    ['a letter in a number line of Towns.Txt', damagedTowns, 'Invalid numeric input.'],
    ['BridName.Txt missing', withoutBridges, 'File not found.'],
  ]) {
    test(what, async () => {
      const { t, startUp } = await startedCore(files());
      assert.equal(startUp.error, message);
      assert.deepEqual([startUp.airfields, startUp.bridges], [[], []], 'both lists stay empty');
      assert.equal(startUp.cities.length, 38, 'the city list is part of the layout');
      assert.equal(startUp.computeEnabled, true);
      assert.equal(startUp.heading, 330);
      // Compute before any pick: no heading, zero distance and time.
      const r = t.compute('.');
      assert.equal(r.error, '');
      assert.deepEqual(texts(r), ['', '0.00', '0.00', '0 hr. 0 min. 0 sec.', '0']);
      // Item 1's record was never read: an empty name at (0, 0).
      assert.deepEqual(shown(t.pickCity(1)), { end: 'From', xText: '0', zText: '0', name: '', compute: 'unchanged' });
      t.delete();
    });
  }
});

// The damaged and hostile place files the desktop's fuzzers start from, each
// as the one file of its kind: the core reads every one to an end, an error
// box or lists, and never aborts (an abort would reject or throw here).
describe("the fuzzers' place files, read by the page's core", { skip }, () => {
  const corpus = join(checkout, 'fuzz', 'corpus');
  for (const [folder, name] of [['airfields', 'Airfields.txt'], ['bridges', 'BridName.Txt'], ['cities', 'Towns.Txt']]) {
    test(`${name}: every file of fuzz/corpus/${folder}`, async () => {
      for (const file of readdirSync(join(corpus, folder))) {
        const files = sampleData();
        files[name] = readFileSync(join(corpus, folder, file));
        const { t, startUp } = await startedCore(files);
        assert.equal(typeof startUp.error, 'string', file);
        assert.equal(startUp.cities.length, 38, file);
        if (!startUp.error) assert.ok(startUp.airfields.length <= 13 && startUp.bridges.length <= 56, file);
        t.delete();
      }
    });
  }
});

// A player's ColorMap.bmp, read by the desktop's reader compiled into the
// core: the desktop's pixels, and the desktop's box for every damaged one.
const hostileBmps = process.env.TALVANE_HOSTILE_BMPS || join(checkout, 'build', 'tools', 'make_hostile_bmps');

describe('the map picture under Node', { skip }, () => {
  let t;
  before(async () => {
    ({ t } = await startedCore());
  });

  test('the sample map: its size and the pixels its rows hold', () => {
    const bytes = readFileSync(join(checkout, 'data', 'ColorMap.bmp'));
    const map = t.readMap(new Uint8Array(bytes));
    assert.equal(map.error, '');
    assert.deepEqual([map.width, map.height], [1149, 741]);
    assert.ok(map.pixels instanceof Uint8ClampedArray);
    assert.equal(map.pixels.length, 1149 * 741 * 4);
    // 24-bit rows, bottom row first, each padded to four bytes.
    const start = bytes.readUInt32LE(10);
    const rowBytes = Math.ceil((1149 * 3) / 4) * 4;
    for (const [x, y] of [[0, 0], [1148, 0], [0, 740], [1148, 740], [574, 370], [101, 657]]) {
      const at = start + (740 - y) * rowBytes + 3 * x;
      const i = 4 * (y * 1149 + x);
      assert.deepEqual([...map.pixels.subarray(i, i + 4)], [bytes[at + 2], bytes[at + 1], bytes[at], 255], `${x},${y}`);
    }
  });

  test('an empty file is an empty picture, and no bitmap at all is not valid', () => {
    const empty = t.readMap(new Uint8Array(0));
    assert.deepEqual([empty.error, empty.width, empty.height, empty.pixels.length], ['', 0, 0, 0]);
    const text = t.readMap(new TextEncoder().encode('Kormund map\r\n'));
    assert.deepEqual([text.error, text.width, text.pixels.length], ['Bitmap image is not valid.', 0, 0]);
  });

  test('every hostile picture gives the desktop\'s box, and none throws or hangs', {
    skip: existsSync(hostileBmps) ? false : `no ${hostileBmps} (cmake --build build --target make_hostile_bmps)`,
    timeout: 60000,
  }, () => {
    const folder = mkdtempSync(join(tmpdir(), 'talvane-hostile-'));
    try {
      execFileSync(hostileBmps, [folder]);
      const cases = readFileSync(join(folder, 'cases.tsv'), 'utf8').trim().split('\n').slice(1)
        .map((line) => line.split('\t'));
      assert.equal(cases.length, readdirSync(folder).length - 1, 'the manifest lists every picture');
      for (const [file, what, expected] of cases) {
        const bytes = readFileSync(join(folder, file));
        const map = t.readMap(new Uint8Array(bytes));
        assert.equal(map.error, expected === 'none' ? '' : expected, `${file}: ${what}`);
        if (map.error) {
          assert.equal(map.pixels.length, 0, file);
        } else {
          assert.equal(map.pixels.length, map.width * map.height * 4, file);
        }
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
