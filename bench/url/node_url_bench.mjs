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

const ours = {};
if (oursPath) {
  const results = JSON.parse(readFileSync(oursPath, 'utf8'));
  for (const b of results.benchmarks) {
    if (b.name === 'BM_ParseWptInputs') ours.wpt = b.ns_per_url;
    if (b.name === 'BM_ParseRealisticUrls') ours.realistic = b.ns_per_url;
  }
}

console.log(`node ${process.version}`);
for (const [name, list] of Object.entries(inputs)) {
  const node = nanosecondsPerUrl(list);
  let line = `${name} (${list.length} URLs): node URL ${node.toFixed(1)} ns/URL`;
  if (ours[name] !== undefined) {
    line += `, zuva::url ${ours[name].toFixed(1)} ns/URL, ratio ours/node ${(ours[name] / node).toFixed(2)}`;
  }
  console.log(line);
}
