// Lighthouse on the page as tests/web/serve.mjs serves it on 127.0.0.1, in
// headless Debian Chromium (puppeteer-core, as the other checks drive it),
// with its mobile and desktop presets:
//   node tests/web/lighthouse.mjs [site folder]     (default TALVANE_SITE, then build-web/site)
// One line of scores per preset, then each audit that keeps a category
// below its target. Exit 0 when every preset reaches the targets, 1 when one
// does not, 77 when Lighthouse cannot run here (the reason on the line).
//   TALVANE_LIGHTHOUSE_REPORTS  a folder for the reports (<preset>.html and
//                               .json), to see what an audit found
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { start } from './serve.mjs';
import { chromiumPath, launch, site as defaultSite, testToolFile } from './support.mjs';

const site = resolve(process.argv[2] || defaultSite);
const targets = { accessibility: 1, 'best-practices': 1, performance: 0.95 };

function skipped(reason) {
  console.log(`lighthouse: skipped: ${reason}`);
  process.exit(77);
}

// Lighthouse 12 declares Node 18.16; Debian 12's is 18.20.
const [major, minor] = process.versions.node.split('.').map(Number);
if (major < 18 || (major === 18 && minor < 16)) skipped(`node ${process.version} is older than 18.16, which Lighthouse 12 needs`);
if (!chromiumPath()) skipped('no chromium here');
let lighthouse;
let desktopConfig;
try {
  // ES modules, so imported from where npm put them rather than required.
  const load = async (file) => (await import(pathToFileURL(testToolFile('lighthouse', file)).href)).default;
  lighthouse = await load('core/index.js');
  desktopConfig = await load('core/config/desktop-config.js');
} catch (error) {
  skipped(`Lighthouse is not installed with the test tools (npm ci in build-web/test-tools): ${error.message.split('\n')[0]}`);
}

const percent = (score) => (score === null ? 'n/a' : String(Math.round(score * 100)));

// What holds a category below its target. For accessibility and best
// practices, each audit that counts and did not pass. Performance is scored
// on its metrics only; the audits that name what would make them faster
// follow each metric short of full marks.
function shortfalls(lhr, category) {
  const lines = [];
  const audit = (id) => lhr.audits[id];
  const show = (a) => `${a.id}: ${a.title}${a.displayValue ? ` -- ${a.displayValue}` : ''} (score ${percent(a.score)})`;
  for (const ref of lhr.categories[category].auditRefs) {
    const a = audit(ref.id);
    if (a.scoreDisplayMode === 'error') lines.push(`${a.id}: could not run: ${a.errorMessage}`);
    else if (ref.weight > 0 && a.score !== null && a.score < 1) lines.push(show(a));
  }
  if (category === 'performance') {
    for (const ref of lhr.categories.performance.auditRefs) {
      const a = audit(ref.id);
      if (ref.weight === 0 && a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' &&
        a.scoreDisplayMode !== 'manual') lines.push(`  ${show(a)}`);
    }
    const element = audit('largest-contentful-paint-element')?.details?.items?.[0]?.items?.[0]?.node;
    if (element) lines.push(`  the largest contentful paint is ${element.selector} ("${element.nodeLabel}")`);
  }
  return lines;
}

const server = await start(site);
const browser = await launch();
let below = 0;
try {
  for (const [preset, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
    const page = await browser.newPage();
    const flags = { onlyCategories: Object.keys(targets), output: ['html', 'json'], logLevel: 'error' };
    const result = await lighthouse(server.url, flags, config, page);
    await page.close();
    const { lhr } = result;
    if (process.env.TALVANE_LIGHTHOUSE_REPORTS) {
      const folder = resolve(process.env.TALVANE_LIGHTHOUSE_REPORTS);
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, `${preset}.html`), result.report[0]);
      writeFileSync(join(folder, `${preset}.json`), result.report[1]);
    }
    if (lhr.runtimeError) {
      console.log(`${preset}: Lighthouse ${lhr.lighthouseVersion} failed: ${lhr.runtimeError.code} ${lhr.runtimeError.message}`);
      below++;
      continue;
    }
    const scores = Object.keys(targets).map((c) => `${c} ${percent(lhr.categories[c].score)}`).join(', ');
    console.log(`${preset}: ${scores} (Lighthouse ${lhr.lighthouseVersion}, ${lhr.environment.hostUserAgent.match(/Chrome\/[\d.]+/)?.[0]})`);
    for (const warning of lhr.runWarnings) console.log(`  warning: ${warning}`);
    for (const [category, target] of Object.entries(targets)) {
      const score = lhr.categories[category].score;
      if (score !== null && score >= target) continue;
      // Performance is a speed figure, which depends on the machine it is
      // taken on: told, with what fell short, but no check's failure.
      if (category !== 'performance' || process.env.TALVANE_HOLD_PERFORMANCE) below++;
      console.log(`  ${category} ${percent(score)}, below ${percent(target)}: MISSED`);
      for (const line of shortfalls(lhr, category)) console.log(`    ${line}`);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
process.exit(below ? 1 : 0);
