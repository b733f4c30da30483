// The reference tokenizer for the highlighter's tests: npm's vscode-textmate
// on vscode-oniguruma, run as a black box over the same grammars the
// highlighter embeds (injections removed, as the highlighter applies none).
//
//   node peer.mjs <scopes file> <grammar dir> <own powershell.json> <scope>=<fixture> ...
//
// For each fixture prints a line "# <fixture>", then one JSON array per line
// of the fixture: [start byte, end byte, [scopes...]] for each token, offsets
// counted in UTF-8 bytes.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [scopesFile, grammarDir, ownPowerShell, ...jobs] = process.argv.slice(2);
// The dev packages sit beside the grammar package.
const require = createRequire(path.resolve(grammarDir, 'peer.cjs'));
const vsctm = require('vscode-textmate');
const onig = require('vscode-oniguruma');

const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
await onig.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));

const allowed = new Set(fs.readFileSync(scopesFile, 'utf8').split('\n').filter(Boolean));
const byScope = new Map();
for (const file of fs.readdirSync(grammarDir)) {
  if (!file.endsWith('.json')) continue;
  const raw = JSON.parse(fs.readFileSync(path.join(grammarDir, file), 'utf8'));
  if (raw.scopeName === 'source.powershell' || raw.injectionSelector) continue;
  if (allowed.has(raw.scopeName)) byScope.set(raw.scopeName, raw);
}
byScope.set('source.powershell', JSON.parse(fs.readFileSync(ownPowerShell, 'utf8')));

const registry = new vsctm.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new onig.OnigScanner(patterns),
    createOnigString: (s) => new onig.OnigString(s),
  }),
  loadGrammar: async (name) => {
    const raw = byScope.get(name);
    if (!raw) return null;
    const copy = JSON.parse(JSON.stringify(raw));
    delete copy.injections;
    return copy;
  },
});

const out = [];
for (const job of jobs) {
  const eq = job.indexOf('=');
  const scope = job.slice(0, eq);
  const fixture = job.slice(eq + 1);
  out.push(`# ${fixture}`);
  await tokenize(scope, fixture);
}
process.stdout.write(out.join('\n') + '\n');

async function tokenize(scope, fixture) {
  const grammar = await registry.loadGrammar(scope);
  if (!grammar) {
    console.error(`no grammar for ${scope}`);
    process.exit(1);
  }
  const text = fs.readFileSync(fixture, 'utf8');
  const lines = text.split('\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  let state = vsctm.INITIAL;
  for (const line of lines) {
    const r = grammar.tokenizeLine(line, state);
    state = r.ruleStack;
    // UTF-16 index -> UTF-8 byte offset
    const bytes = new Array(line.length + 1);
    let b = 0;
    for (let i = 0; i < line.length; i++) {
      bytes[i] = b;
      const c = line.charCodeAt(i);
      if (c < 0x80) b += 1;
      else if (c < 0x800) b += 2;
      else if (c >= 0xd800 && c <= 0xdbff) { bytes[i + 1] = b; b += 4; i++; }
      else b += 3;
    }
    bytes[line.length] = b;
    out.push(JSON.stringify(r.tokens.map((t) => [bytes[t.startIndex], bytes[Math.min(t.endIndex, line.length)], t.scopes])));
  }
}
