// Times Node's built-in URL class (a WHATWG URL parser) on the inputs that bench_url wrote, and, when
// given bench_url's JSON results, prints our nanoseconds per URL over Node's.
//
//   node bench/url/node_url_bench.mjs INPUTS.json [BENCH_URL_RESULTS.json]
//
// Like bench_url, a base given as text is parsed on each call (the URL class does that itself).
import { readFileSync } from 'node:fs';

const [inputsPath, oursPath] = process.argv.slice(2);
if (!inputsPath) {
  console.error('usage: node node_url_bench.mjs INPUTS.json [BENCH_URL_RESULTS.json]');
  process.exit(2);
}
const inputs = JSON.parse(readFileSync(inputsPath, 'utf8'));

// How many of the list's inputs Node rejects, to show that the split agrees with ours.
function failures(list) {
  let failed = 0;
  for (const [url, base] of list) {
    try {
      new URL(url, base ?? undefined);
    } catch {
      failed++;
    }
  }
  return failed;
}

function parseAll(list) {
  let kept = 0;
  for (const [url, base] of list) {
    try {
      kept += new URL(url, base ?? undefined).href.length;
    } catch {
      kept += 1;
    }
  }
  return kept;
}

// Warm up, then run whole rounds for at least half a second; the best of five such runs counts.
// Inputs that fail cost Node a thrown exception each, which is why they are timed apart too.
function nanosecondsPerUrl(list) {
  for (let i = 0; i < 20; i++) parseAll(list);
  let best = Infinity;
  for (let run = 0; run < 5; run++) {
    let rounds = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 500_000_000n) {
      parseAll(list);
      rounds++;
      elapsed = process.hrtime.bigint() - start;
    }
    best = Math.min(best, Number(elapsed) / (rounds * list.length));
  }
  return best;
}

// Ours: the fastest repetition of each benchmark (the same statistic as Node's best run above).
const names = {
  wpt: 'BM_ParseWptInputs',
  wpt_parse: 'BM_ParseWptInputsThatParse',
  wpt_fail: 'BM_ParseWptInputsThatFail',
  realistic: 'BM_ParseRealisticUrls',
};
const ours = {};
if (oursPath) {
  const results = JSON.parse(readFileSync(oursPath, 'utf8'));
  for (const b of results.benchmarks) {
    if ((b.run_type ?? 'iteration') !== 'iteration') continue;
    for (const [list, name] of Object.entries(names)) {
      if ((b.run_name ?? b.name).split('/')[0] === name) ours[list] = Math.min(ours[list] ?? Infinity, b.ns_per_url);
    }
  }
}

const labels = {
  wpt: 'WPT inputs, all',
  wpt_parse: 'WPT inputs that parse',
  wpt_fail: 'WPT inputs that fail',
  realistic: 'realistic URLs',
};
const goal = 1;
console.log(`URL parser beside Node ${process.version}'s URL class, ns per URL (fastest of 5 runs of >= 0.5 s each)`);
console.log(`  ${''.padEnd(46)} ${'ours'.padStart(12)} ${'node'.padStart(12)} ${'ratio'.padStart(7)}  verdict`);
for (const list of ['wpt_parse', 'wpt_fail', 'wpt', 'realistic']) {
  if (!inputs[list]) continue;
  const node = nanosecondsPerUrl(inputs[list]);
  const label = `${labels[list]} (${inputs[list].length}, node rejects ${failures(inputs[list])})`;
  const mine = ours[list];
  const ratio = mine !== undefined ? mine / node : NaN;
  const verdict = Number.isNaN(ratio) ? 'no figure of ours' : `${ratio <= goal ? 'met' : 'not met'} (goal <= ${goal})`;
  console.log(`  ${label.padEnd(46)} ${(mine ?? NaN).toFixed(1).padStart(12)} ${node.toFixed(1).padStart(12)} ` +
              `${ratio.toFixed(2).padStart(7)}  ${verdict}`);
}
