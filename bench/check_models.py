#!/usr/bin/env python3
"""Checks that the ixm and MathProg texts of each benchmark family are the
same linear program, at a few small sizes, in two ways:

1. rows: tarnflux's lp model and the CPLEX LP file that glpsol writes
   (`glpsol --check --wlp`) are read back and compared as sets of rows
   (objective coefficients, and every row's coefficients, relation and right
   hand side), names mapped from `x(1,2)` to `x_1_2`;
2. optimum: tarnflux's lp model is solved with lp_solve, the MathProg model
   with glpsol, and the optimal objective values must agree;

and the number of terms read back from tarnflux's lp model must be the
generator's count.

tarnflux runs in the folder of the models, where the data file of a
data-driven family lies.

Usage: check_models.py [--tarnflux PATH] [--workdir DIR] [--families A,B]
Exit status 0 when every size agrees.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_models  # noqa: E402

SIZES = {
    "transport": [(2, 2), (4, 3), (7, 7), (12, 9)],
    "multi": [(2, 2, 2), (4, 4, 2), (5, 3, 4), (8, 8, 3)],
    "triangular": [(2,), (4,), (7,), (12,), (30,)],
    "masked": [(2, 2), (4, 3), (7, 7), (12, 9), (40, 40)],
    "data": [(2, 2), (4, 3), (7, 7), (12, 9), (40, 30)],
}

TERM = re.compile(r"([+-]?)\s*((?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)?\s*\*?\s*([A-Za-z_][\w()\[\],.]*)")


def parse_terms(text):
    """{name: coefficient} of a sum such as `2.000000*x_1+\\nx_2` or `+ 2 x(1,2) - x(1,3)`."""
    terms = {}
    text = text.strip()
    pos = 0
    while pos < len(text):
        while pos < len(text) and text[pos].isspace():
            pos += 1
        if pos >= len(text):
            break
        m = TERM.match(text, pos)
        if not m:
            raise ValueError(f"cannot read a term at {text[pos:pos + 40]!r}")
        sign = -1.0 if m.group(1) == "-" else 1.0
        coef = float(m.group(2)) if m.group(2) else 1.0
        name = m.group(3)
        terms[name] = terms.get(name, 0.0) + sign * coef
        pos = m.end()
    return terms


def split_relation(text):
    m = re.search(r"(<=|>=|=<|=>|<|>|=)", text)
    if not m:
        raise ValueError(f"no relation in {text!r}")
    op = {"=<": "<=", "=>": ">=", "<": "<=", ">": ">="}.get(m.group(1), m.group(1))
    return text[: m.start()], op, float(text[m.end():].strip())


def read_lp_model(path):
    """(objective sense, {name: coef}, [rows]) of an lp model as tarnflux writes it."""
    with open(path) as f:
        statements = [s.strip() for s in f.read().split(";") if s.strip()]
    sense, objective = None, {}
    rows = []
    for s in statements:
        if s.startswith(("min:", "max:")):
            sense = s[:3]
            objective = parse_terms(s[4:])
            continue
        lhs, op, rhs = split_relation(s)
        rows.append(row_key(parse_terms(lhs), op, rhs))
    return sense, objective, rows


def read_cplex_lp(path):
    """The same of the CPLEX LP file written by glpsol, names mapped to flat ones."""
    with open(path) as f:
        text = f.read()
    text = re.sub(r"\\\*.*?\*\\", "", text, flags=re.S)
    head, rest = re.split(r"^Subject To\s*$", text, flags=re.M)
    body = re.split(r"^(?:Bounds|End|Generals|Integers)\s*$", rest, flags=re.M)[0]
    sense_word, objective_text = re.split(r"^(Minimize|Maximize)\s*$", head, flags=re.M)[1:]
    objective_text = objective_text.split(":", 1)[1]
    objective = {flat(n): c for n, c in parse_terms(objective_text).items()}
    rows = []
    # Each row begins with ` name:` on a line of its own start.
    for chunk in re.split(r"\n(?=\s*[\w.()\[\],]+:)", body.strip()):
        if not chunk.strip():
            continue
        chunk = chunk.split(":", 1)[1]
        lhs, op, rhs = split_relation(chunk)
        rows.append(row_key({flat(n): c for n, c in parse_terms(lhs).items()}, op, rhs))
    return ("min" if sense_word == "Minimize" else "max"), objective, rows


def flat(name):
    m = re.fullmatch(r"(\w+)\(([^)]*)\)", name)
    return name if not m else m.group(1) + "".join("_" + s for s in m.group(2).split(","))


def row_key(terms, op, rhs):
    return (tuple(sorted((n, round(c, 9)) for n, c in terms.items() if c != 0)), op, round(rhs, 9))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def lp_solve_objective(lp_path):
    out = run(["lp_solve", "-S4", lp_path])
    m = re.search(r"Value of objective function:\s*(\S+)", out)
    if not m:
        raise RuntimeError(f"lp_solve found no optimum:\n{out}")
    return float(m.group(1))


def glpsol_objective(mod_path, workdir):
    sol = os.path.join(workdir, "glpsol.sol")
    run(["glpsol", "--math", mod_path, "-o", sol])
    with open(sol) as f:
        text = f.read()
    if "OPTIMAL" not in text:
        raise RuntimeError(f"glpsol found no optimum:\n{text[:400]}")
    return float(re.search(r"Objective:\s*\w+\s*=\s*(\S+)", text).group(1))


def check(tarnflux, workdir, families):
    failures = 0
    for family in families:
        for dims in SIZES[family]:
            ixm, mod, dims = gen_models.write_models(family, 0, workdir, dims)
            ours = os.path.join(workdir, "tarnflux.lp")
            theirs = os.path.join(workdir, "glpsol.lp")
            # A data file is named relative to the folder tarnflux runs in.
            subprocess.run([tarnflux, ixm, ours], check=True, cwd=workdir)
            run(["glpsol", "--check", "--wlp", theirs, "--math", mod])
            a, b = read_lp_model(ours), read_cplex_lp(theirs)
            same_rows = a[0] == b[0] and a[1] == {n: c for n, c in b[1].items() if c != 0} \
                and sorted(a[2]) == sorted(b[2])
            obj_a = lp_solve_objective(ours)
            obj_b = glpsol_objective(mod, workdir)
            same_obj = abs(obj_a - obj_b) <= 1e-6 * max(1.0, abs(obj_b))
            # No model repeats a variable in a row, so the terms read back
            # are all the terms written.
            terms = len(a[1]) + sum(len(row[0]) for row in a[2])
            want = gen_models.term_count(family, dims)
            ok = same_rows and same_obj and terms == want
            failures += not ok
            print(f"{'ok  ' if ok else 'FAIL'} {family:10} {'x'.join(map(str, dims)):8} "
                  f"terms {terms:5}{'' if terms == want else f' (counted {want})'}  rows {len(a[2]):4} "
                  f"{'same' if same_rows else 'DIFFER'}  optimum lp_solve {obj_a:.10g} glpsol {obj_b:.10g}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--tarnflux", default=os.path.join(here, "..", "build-bench", "tarnflux"))
    parser.add_argument("--workdir")
    parser.add_argument("--families", default=",".join(SIZES), help="comma-separated (default: all)")
    args = parser.parse_args()
    families = args.families.split(",")
    unknown = [f for f in families if f not in SIZES]
    if unknown:
        parser.error(f"unknown famil{'ies' if len(unknown) > 1 else 'y'} {', '.join(unknown)}")
    with tempfile.TemporaryDirectory() as tmp:
        workdir = os.path.abspath(args.workdir or tmp)
        os.makedirs(workdir, exist_ok=True)
        failures = check(os.path.abspath(args.tarnflux), workdir, families)
    print("all sizes agree" if failures == 0 else f"{failures} size(s) differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
