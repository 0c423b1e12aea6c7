#!/usr/bin/env node
// Runs tarnflux-check on models with pitfalls and reads its real output
// with the problem matchers of the VS Code extension, as VS Code does: each
// line against each matcher's regular expression, the groups giving file,
// line, column, severity, message and code.
//
//     node check_problem_matcher.js TARNFLUX_CHECK SOURCE_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const [checker, root] = process.argv.slice(2);
const manifest = JSON.parse(
    fs.readFileSync(path.join(root, 'editors', 'textmate', 'package.json'), 'utf8'));
const matchers = manifest.contributes.problemMatchers;

// What each matcher must make of the output for the model.
const CASES = [
  {
    files: {'plan.ixm': 'input: plan.dat\nconst: v[1:2]\nindex: i = 1:3\nvar: y[i]\nvar: x\n' +
                        'max: x - Sum([i]; y[i]);\n',
            'plan.dat': '0,5\n2\n'},
    problems: [
      {matcher: 'tarnflux-check', file: 'plan.dat', line: 1, column: 2, severity: 'warning',
       code: 'data-extra-text'},
      {matcher: 'tarnflux-check', file: 'plan.ixm', line: 6, column: 10, severity: 'warning',
       code: 'sign-before-sum'},
    ],
  },
  {
    files: {'minus.ixm': 'const: low = -5\nvar: x\nmax: x;\n'},
    problems: [
      {matcher: 'tarnflux', file: 'minus.ixm', line: 1, severity: 'error',
       message: 'cannot evaluate symbol '},
      {matcher: 'tarnflux-check-notes', file: 'minus.ixm', line: 1, column: 14, severity: 'info',
       code: 'no-unary-minus', message: 'no unary minus: write 0-5'},
    ],
  },
];

function match(line) {
  for (const m of matchers) {
    const groups = new RegExp(m.pattern.regexp).exec(line);
    if (!groups) continue;
    const p = m.pattern;
    const problem = {matcher: m.name, file: groups[p.file], line: Number(groups[p.line])};
    if (p.column && groups[p.column] !== undefined) problem.column = Number(groups[p.column]);
    problem.severity = p.severity ? groups[p.severity] : m.severity;
    if (p.code) problem.code = groups[p.code];
    problem.message = groups[p.message];
    return problem;
  }
  return null;
}

let faults = 0;
for (const c of CASES) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnflux-matcher-'));
  for (const [name, text] of Object.entries(c.files)) fs.writeFileSync(path.join(work, name), text);
  const model = Object.keys(c.files)[0];
  const run = spawnSync(path.resolve(checker), [model], {cwd: work, encoding: 'utf8'});
  fs.rmSync(work, {recursive: true});
  const lines = (run.stdout + run.stderr).split('\n').filter((l) => l !== '');
  const got = lines.map(match);
  lines.forEach((l, k) => {
    if (got[k] === null) {
      console.log(`${model}: no matcher reads "${l}"`);
      faults++;
    }
  });
  const problems = got.filter((p) => p !== null);
  if (problems.length !== c.problems.length) {
    console.log(`${model}: ${problems.length} problems, expected ${c.problems.length}`);
    faults++;
    continue;
  }
  c.problems.forEach((want, k) => {
    for (const [key, value] of Object.entries(want)) {
      if (problems[k][key] !== value) {
        console.log(`${model}: problem ${k} has ${key} ${JSON.stringify(problems[k][key])}, ` +
                    `expected ${JSON.stringify(value)}`);
        faults++;
      }
    }
  });
}
console.log(faults ? `${faults} faults` : 'problem matchers: every line read as expected');
process.exit(faults ? 1 : 0);
