// Packs the grammars of the pinned grammar package into one file that the
// highlighter embeds: every grammar whose licence the package states as
// permissive, each compressed on its own so that only the grammars in use are
// ever inflated, after an index of their names, scopes, file types, aliases
// and first-line patterns. Injection grammars are left out (the highlighter
// applies none), and so is any grammar the app brings its own of.
//
//   node gen_grammars.mjs <package dir> <output file> [scope to leave out ...]
//
// Also writes <output file>.notices (the package's licence texts, deflated)
// and <output file>.left-out.txt (the grammars not taken, and why).
// Layout: "SVHL" u32 index-length, the index (deflated JSON), then the
// grammar blobs (each deflated JSON) at the offsets the index gives, counted
// from the end of the index.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';

const [pkgDir, outFile, ...leaveOut] = process.argv.slice(2);
if (!pkgDir || !outFile) {
  console.error('usage: gen_grammars.mjs <package dir> <output file> [scope ...]');
  process.exit(2);
}
const { grammars } = await import(pathToFileURL(path.join(pkgDir, 'index.js')).href);

const permissive = /^(MIT|ISC|Apache-2\.0|BSD-[0-9]-Clause|0BSD|Unlicense|Zlib)$/;

// Text notes in rules are dropped; a repository entry named "comment" is a
// rule (an object) and stays.
function strip(key, value) {
  if (key === 'comment' && typeof value === 'string') return undefined;
  if (key === '$schema' || key === 'information_for_contributors') return undefined;
  return value;
}

const index = [];
const blobs = [];
let offset = 0;
const leftOut = [];
for (const meta of grammars) {
  if (!meta.license || !permissive.test(meta.license) || leaveOut.includes(meta.scopeName)) {
    leftOut.push(`${meta.name} (${meta.license || 'no licence stated'})`);
    continue;
  }
  const raw = JSON.parse(fs.readFileSync(path.join(pkgDir, 'grammars', `${meta.name}.json`), 'utf8'));
  if (raw.injectionSelector) {
    leftOut.push(`${meta.name} (injection only)`);
    continue;
  }
  delete raw.injections;
  const text = JSON.stringify(raw, strip);
  const blob = zlib.deflateSync(Buffer.from(text, 'utf8'), { level: 9 });
  index.push({
    name: meta.name,
    displayName: meta.displayName || raw.displayName || meta.name,
    scopeName: meta.scopeName,
    aliases: meta.aliases || [],
    fileTypes: raw.fileTypes || [],
    firstLineMatch: raw.firstLineMatch || '',
    licence: meta.license,
    at: offset,
    size: blob.length,
  });
  blobs.push(blob);
  offset += blob.length;
}
const indexBlob = zlib.deflateSync(Buffer.from(JSON.stringify(index), 'utf8'), { level: 9 });
const head = Buffer.alloc(8);
head.write('SVHL', 0, 'latin1');
head.writeUInt32LE(indexBlob.length, 4);
fs.mkdirSync(path.dirname(outFile), { recursive: true });
fs.writeFileSync(outFile, Buffer.concat([head, indexBlob, ...blobs]));
fs.writeFileSync(outFile + '.left-out.txt', leftOut.join('\n') + '\n');
// The package's licence and its notices for the grammars it carries ship
// with the program.
const notices = ['LICENSE', 'NOTICE']
  .map((f) => fs.readFileSync(path.join(pkgDir, f), 'utf8'))
  .join('\n');
fs.writeFileSync(outFile + '.notices', zlib.deflateSync(Buffer.from(notices, 'utf8'), { level: 9 }));
