// The page shows the desktop's digits: worked routes and some thousands of
// random ones from a fixed seed, each computed by the page (WebAssembly,
// MPFR) and by the desktop core (build/tools/route_texts, x87), every text
// compared. The page is driven through its own controls in page.evaluate,
// for speed; page.test.mjs does it with real input.
//   TALVANE_ROUTE_TEXTS   the route_texts program (default build/tools/route_texts)
//   TALVANE_DIGITS_ROUTES how many random routes (default 3000)
//   TALVANE_DIGITS_SEED   their seed (default 1944)
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { checkout, errorsOf, openPage, pageSkip, servedSite } from './support.mjs';

const routeTexts = process.env.TALVANE_ROUTE_TEXTS || join(checkout, 'build', 'tools', 'route_texts');
const skip = pageSkip() || (!existsSync(routeTexts) && `no ${routeTexts} (cmake --build build --target route_texts)`);

// The worked routes, with what they show: heading, kilometres, miles, time, total.
const worked = [
  [[6860, 54915, 172209, 132331], '65\t182.57\t113.45\t0 hr. 27 min. 14 sec.\t1634'],
  [[100000, 100000, 100000, 101000], '0\t1.00\t0.62\t0 hr. 0 min. 9 sec.\t9'],
  [[100000, 100000, 100003, 100003], '46\t0.00\t0.00\t0 hr. 0 min. 0 sec.\t0'],
  [[100000, 100000, 99999, 200000], '360\t100.00\t62.14\t0 hr. 14 min. 55 sec.\t895'],
  [[100000, 100000, 0, 100001], '271\t100.00\t62.14\t0 hr. 14 min. 55 sec.\t895'],
  [[100000, 100000, 103000, 104000], '37\t5.00\t3.11\t0 hr. 0 min. 45 sec.\t45'],
  [[0, 0, 402336, 0], '90\t402.34\t250.00\t0 hr. 59 min. 60 sec.\t3600'],
  [[0, 0, 402400, 0], '90\t402.40\t250.04\t1 hr. 0 min. 1 sec.\t3601'],
  [[0, 0, 125, 0], '90\t0.13\t0.08\t0 hr. 0 min. 1 sec.\t1'],
  [[0, 0, 1005, 0], '90\t1.01\t0.62\t0 hr. 0 min. 9 sec.\t9'],
  [[100000, 100000, 100000, 100000], 'Invalid floating point operation.'],
];

// mulberry32: small, and the same routes on every machine.
function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomRoutes(count, seed) {
  const random = prng(seed);
  const upTo = (n) => Math.floor(random() * (n + 1));
  const routes = [];
  for (let i = 0; i < count; i++) {
    const kind = random();
    let route;
    if (kind < 0.75) {
      route = [upTo(400000), upTo(400000), upTo(400000), upTo(400000)];
    } else if (kind < 0.87) {
      route = [upTo(2147483647), upTo(2147483647), upTo(2147483647), upTo(2147483647)];
    } else if (kind < 0.92) {
      const x = upTo(400000), z = upTo(400000);
      route = [x, z, x, z];
    } else {
      // Near an axis or a diagonal, where the heading's truncation bites.
      const x = upTo(400000), z = upTo(400000), d = 1 + upTo(200000), e = upTo(3);
      const sides = [[d, e], [e, d], [d, d + e - 1]][upTo(2)];
      const flip = [upTo(1) ? 1 : -1, upTo(1) ? 1 : -1];
      route = [x + 200004, z + 200004, x + 200004 + flip[0] * sides[0], z + 200004 + flip[1] * sides[1]];
    }
    routes.push(route);
  }
  return routes;
}

function desktopTexts(routes) {
  const out = execFileSync(routeTexts, { input: routes.map((r) => r.join(' ')).join('\n') + '\n', maxBuffer: 1 << 26 });
  const lines = out.toString().split('\n');
  lines.pop();
  assert.equal(lines.length, routes.length, 'route_texts answers every route');
  return lines;
}

// In the page: Clear, two picks to make the route ready, the four positions
// typed and left, Compute; the texts shown, or the message box's.
async function pageTexts(page, routes) {
  const texts = [];
  for (let i = 0; i < routes.length; i += 500) {
    texts.push(...await page.evaluate(async (batch) => {
      const $ = (id) => document.getElementById(id);
      const ticks = async (n) => { for (let k = 0; k < n; k++) await null; };
      const pick = (index) => {
        const list = $('CityListBox');
        list.selectedIndex = index;
        list.dispatchEvent(new Event('change', { bubbles: true }));
      };
      const fields = ['FromXEdit', 'FromZEdit', 'ToXEdit', 'ToZEdit'];
      const shown = [];
      for (const route of batch) {
        $('ClearButton').click();
        pick(0);
        pick(1);
        fields.forEach((id, k) => {
          $(id).focus();
          $(id).value = String(route[k]);
        });
        $('ComputeButton').focus();
        $('ComputeButton').click();
        await ticks(3);
        const box = $('MessageBox');
        // A ready route shows a heading unless the box is on its way: it opens
        // after the boxes before it have closed, a few tasks on.
        for (let k = 0; k < 50 && !$('HeadingLabel').textContent && !box.open; k++) {
          await new Promise((resolve) => setTimeout(resolve, 0));
        }
        if (box.open) {
          shown.push($('MessageText').textContent);
          $('MessageOk').click();
          // The box's close event comes as a task of its own.
          await new Promise((resolve) => setTimeout(resolve, 0));
        } else {
          shown.push([$('HeadingLabel').textContent, $('KilometerEdit').value, $('MilesEdit').value,
            $('MPHEdit').value, $('KormundTimeEdit').value].join('\t'));
        }
      }
      return shown;
    }, routes.slice(i, i + 500)));
  }
  return texts;
}

function compare(routes, ours, theirs) {
  const differ = [];
  routes.forEach((route, i) => {
    if (ours[i] !== theirs[i]) differ.push(`  ${route.join(' ')}\n    page:    ${ours[i]}\n    desktop: ${theirs[i]}`);
  });
  assert.equal(differ.length, 0, `${differ.length} of ${routes.length} routes differ:\n${differ.slice(0, 20).join('\n')}`);
}

describe('the same digits as the desktop', { skip }, () => {
  const served = servedSite();
  let page;
  before(async () => {
    page = await openPage(served.browser, served.server.url);
    await page.bringToFront();
  });

  test('worked routes', async () => {
    const routes = worked.map(([route]) => route);
    assert.deepEqual(desktopTexts(routes), worked.map(([, shows]) => shows), 'route_texts gives the worked figures');
    compare(routes, await pageTexts(page, routes), worked.map(([, shows]) => shows));
  });

  test('random routes from a fixed seed', async () => {
    const count = Number(process.env.TALVANE_DIGITS_ROUTES || 3000);
    const seed = Number(process.env.TALVANE_DIGITS_SEED || 1944);
    const routes = randomRoutes(count, seed);
    compare(routes, await pageTexts(page, routes), desktopTexts(routes));
    assert.deepEqual(await errorsOf(page), []);
  });
});
