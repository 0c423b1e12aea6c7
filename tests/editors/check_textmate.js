#!/usr/bin/env node
// Tokenises ixm text with the TextMate grammar, as VS Code does, and checks
// the scopes it gives.
//
//     node check_textmate.js SOURCE_DIR
//
// Two kinds of check: the table expected.txt (tricky lines of highlight.ixm
// and a few lines of the examples), and, over every character of every
// example and of highlight.ixm, that comments, section keywords, Sum,
// ForAll, If, int and numbers are found where the language finds them.
// Skips (status 77) when the node packages are not installed (npm ci in
// this folder), unless TARNFLUX_NO_SKIP is set.
'use strict';
const fs = require('fs');
const path = require('path');

const SKIP = 77;
let vsctm, oniguruma;
try {
  vsctm = require('vscode-textmate');
  oniguruma = require('vscode-oniguruma');
} catch (e) {
  console.log('skipped: the node packages vscode-textmate and vscode-oniguruma are not '
              + 'installed (npm ci in tests/editors)');
  process.exit(process.env.TARNFLUX_NO_SKIP === undefined ? SKIP : 1);
}

const SCOPES = {
  section: 'keyword.control.section.ixm',
  keyword: 'keyword.other.ixm',
  comment: 'comment.',
  number: 'constant.numeric.ixm',
  continuation: 'punctuation.separator.continuation.ixm',
  relation: 'keyword.operator.relation.ixm',
};

// The kind of one character from its scopes: the innermost scope that
// names one of the kinds, or none.
function kindOf(scopes) {
  for (let i = scopes.length - 1; i >= 0; i--) {
    for (const [kind, scope] of Object.entries(SCOPES)) {
      if (scopes[i].startsWith(scope)) return kind;
    }
  }
  return 'none';
}

async function loadGrammar(file) {
  const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')),
                                         'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.length));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.ixm' ? vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file) : null,
  });
  return registry.loadGrammar('source.ixm');
}

// The kind of every character of every line, as the grammar gives them.
function tokenise(grammar, lines) {
  let stack = vsctm.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    const kinds = new Array(line.length).fill('none');
    for (const token of result.tokens) {
      const kind = kindOf(token.scopes);
      for (let i = token.startIndex; i < Math.min(token.endIndex, line.length); i++) kinds[i] = kind;
    }
    return kinds;
  });
}

// The same kinds, as the language reads the text: statements run over
// continuation lines, a statement whose first character is # or ; is a
// comment, # starts a comment up to the end of the statement, a section
// keyword is the first word of a statement.
const SECTIONS = ['const:', 'index:', 'data:', 'var:', 'max:', 'min:', 's.t.', 'input:', 'debug:'];
const KEYWORDS = ['Sum', 'ForAll', 'If', 'int'];
const ENDS_WORD = ' \t\r;#,[](){}+-*/^=<>';
const BLANK = ' \t\r@';
const NUMBER = '.0123456789';
const NAME = /[A-Za-z0-9_.]/;

function reference(lines) {
  const all = [];
  let continuing = false;
  let inComment = false;
  for (const line of lines) {
    const kinds = new Array(line.length).fill('none');
    let i = 0;
    if (!continuing) {
      inComment = false;
      while (i < line.length && BLANK.includes(line[i])) i++;
      if (line[i] === '#' || line[i] === ';') inComment = true;
      let end = i;
      while (end < line.length && !ENDS_WORD.includes(line[end])) end++;
      if (!inComment && SECTIONS.includes(line.slice(i, end))) {
        kinds.fill('section', i, end);
        i = end;
      }
    }
    for (; i < line.length; i++) {
      if (line[i] === '#') inComment = true;
      if (inComment) {
        kinds[i] = 'comment';
        continue;
      }
      const startsWord = i === 0 || (ENDS_WORD + '@').includes(line[i - 1]);
      if (startsWord) {
        let end = i;
        while (end < line.length && !ENDS_WORD.includes(line[end])) end++;
        if (KEYWORDS.includes(line.slice(i, end))) {
          kinds.fill('keyword', i, end);
          i = end - 1;
          continue;
        }
      }
      if (NUMBER.includes(line[i]) && (i === 0 || !NAME.test(line[i - 1])) &&
          (line[i] !== '.' || /[0-9]/.test(line[i + 1] || ''))) {
        let end = i;
        while (end < line.length && /[0-9]/.test(line[end])) end++;
        if (line[end] === '.') end++;
        while (end < line.length && /[0-9]/.test(line[end])) end++;
        kinds.fill('number', i, end);
        i = end - 1;
      }
    }
    const last = line.replace(/[ \t\r]+$/, '');
    continuing = last.length > 0 && '\\_'.includes(last[last.length - 1]);
    all.push(kinds);
  }
  return all;
}

function readLines(file) {
  const text = fs.readFileSync(file, 'utf8');
  return text.replace(/\n$/, '').split('\n');
}

// The extension manifest must lead VS Code to this grammar for .ixm files.
function checkManifest(folder, faults) {
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8'));
  const { languages = [], grammars = [] } = manifest.contributes || {};
  const language = languages.find((l) => (l.extensions || []).includes('.ixm'));
  const grammar = grammars.find((g) => language && g.language === language.id);
  if (!grammar || grammar.scopeName !== 'source.ixm') {
    faults.push(`${folder}/package.json: no grammar of scope source.ixm for .ixm files`);
    return;
  }
  for (const file of [grammar.path, language.configuration].filter(Boolean)) {
    if (!fs.existsSync(path.join(folder, file))) faults.push(`${folder}/package.json: no ${file}`);
  }
}

async function main() {
  const root = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));
  const grammar = await loadGrammar(path.join(root, 'editors/textmate/ixm.tmLanguage.json'));
  const faults = [];
  checkManifest(path.join(root, 'editors/textmate'), faults);
  const cache = new Map();
  const kindsOf = (file) => {
    if (!cache.has(file)) cache.set(file, tokenise(grammar, readLines(path.join(root, file))));
    return cache.get(file);
  };

  let checks = 0;
  for (const entry of fs.readFileSync(path.join(__dirname, 'expected.txt'), 'utf8').split('\n')) {
    if (entry.trim() === '' || entry.startsWith('#')) continue;
    const [file, line, text, kind, nth = '1'] = entry.trim().split(/\s+/);
    const source = readLines(path.join(root, file))[line - 1] || '';
    let at = -1;
    for (let n = 0; n < Number(nth); n++) at = source.indexOf(text, at + 1);
    if (at < 0) {
      faults.push(`${file}:${line}: no ${text} (occurrence ${nth}) on the line`);
      continue;
    }
    const got = kindsOf(file)[line - 1].slice(at, at + text.length);
    if (got.some((k) => k !== kind)) {
      faults.push(`${file}:${line}:${at + 1}: ${text} is ${got.join(',')}, expected ${kind}`);
    }
    checks++;
  }

  const files = fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.ixm'))
    .map((f) => 'examples/' + f).concat(['tests/editors/highlight.ixm']);
  for (const file of files) {
    const want = reference(readLines(path.join(root, file)));
    const got = kindsOf(file);
    const lines = readLines(path.join(root, file));
    want.forEach((kinds, l) => kinds.forEach((kind, c) => {
      if (BLANK.includes(lines[l][c])) return;  // a blank looks alike in any scope
      const mine = got[l][c] === 'continuation' || got[l][c] === 'relation' ? 'none' : got[l][c];
      if (mine !== kind) faults.push(`${file}:${l + 1}:${c + 1}: ${mine}, the language reads ${kind}`);
    }));
  }
  if (faults.length) {
    console.log(faults.slice(0, 50).join('\n'));
    console.log(`textmate: ${faults.length} differences`);
    process.exit(1);
  }
  console.log(`textmate: ${checks} positions and ${files.length} files as expected`);
}

main().catch((e) => {
  console.log(e.stack || String(e));
  process.exit(1);
});
