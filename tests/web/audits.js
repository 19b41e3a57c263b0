// Lighthouse and axe-core as the browser tests run them, both from the lock file: the page
// test and the board test judge their pages alike.
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');

const kCategories = ['performance', 'accessibility', 'best-practices', 'seo'];

// Lighthouse's scores (0..100) and layout shift for address, as a phone or a desktop.
async function lighthouse(modules, port, address, formFactor) {
  const run = (await import(pathToFileURL(path.join(modules, 'lighthouse', 'core', 'index.js')).href)).default;
  let config;
  if (formFactor === 'desktop') {
    config = (await import(pathToFileURL(path.join(modules, 'lighthouse', 'core', 'config', 'desktop-config.js')).href)).default;
  }
  const result = await run(address, { port, output: 'json', logLevel: 'error', onlyCategories: kCategories }, config);
  const lhr = result.lhr;
  if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.message}`);
  const scores = {};
  for (const c of kCategories) scores[c] = Math.round(100 * lhr.categories[c].score);
  const failing = [];
  for (const c of kCategories) {
    for (const ref of lhr.categories[c].auditRefs) {
      const a = lhr.audits[ref.id];
      if (ref.weight > 0 && a.score !== null && a.score < 0.9) failing.push(`${c}/${ref.id} ${a.score}`);
    }
  }
  const bfcache = lhr.audits['bf-cache'];
  if (!bfcache) throw new Error('Lighthouse ran no back/forward cache audit');
  const refused = ((bfcache.details && bfcache.details.items) || []).map((i) => i.reason || JSON.stringify(i));
  return { scores, shift: lhr.audits['cumulative-layout-shift'].numericValue, failing,
           bfcache: { score: bfcache.score, refused } };
}

// axe-core's violations on the page as it is now.
async function axe(page, source) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: source });
  return page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

module.exports = { kCategories, lighthouse, axe };
