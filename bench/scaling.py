#!/usr/bin/env python3
"""Times tarnflux on hostile inputs at three sizes each (N, 2N, 4N), to show
that the cost grows in proportion to the input and not faster.

    python3 bench/scaling.py [--tarnflux build/tarnflux] [--old OTHER_BUILD]
                             [--runs 3] [--scale 1]

The families:

  names    N constants whose names all share one 32-bit FNV-1a hash (the
           hash the tables used before they were keyed by a seed per run),
           each read once by a row. Random names of the same length beside
           them, for reference.
  indexes  N `index:` declarations and N rows that each sum over the first
           one declared.
  nesting  a Sum over 1000 values whose body is D nested If bodies.
  ranges   a Sum over 100 values of a Sum whose range is D brackets deep,
           and the same with ForAll rows.
  body     rows of six combinations, in a ForAll of three, of a body of N
           constants and N variables, the variables subscripted by the row's
           index: a body of up to some thousand items runs by a program, a
           longer one by its record.

With --old, the same inputs also run on a second build, side by side. Each
time is the best of --runs runs, and the factor after it is how much longer
the run took than at the size before: about 2 when the cost grows in
proportion, about 4 when it grows with the square. The models go in on
standard input (a model file may have a bounded number of lines in some
builds) from a scratch folder that is removed afterwards. At --scale above
1.4 the nesting line is longer than a build with bounded logical lines
reads, and at --scale above 1.2 the deepest range passes the nesting
limit.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

FNV_START = 2166136261
FNV_PRIME = 16777619
LETTERS = "abcdefghijklmnopqrstuvwxyz"
BLOCK = 6


def fnv_on(state, text):
    for c in text.encode():
        state = ((state ^ c) * FNV_PRIME) & 0xFFFFFFFF
    return state


def colliding_pairs(count, prefix, rng):
    """Pairs of 6-letter blocks (a, b), one pair per position, such that from
    the state the earlier positions leave, a and b lead to the same state:
    any choice of one block per position gives the same hash. (A pair is
    found among some 80 000 random blocks; among 4-letter blocks there is
    none.)"""
    pairs = []
    state = fnv_on(FNV_START, prefix)
    while len(pairs) < count:
        seen = {}
        while True:
            block = "".join(rng.choice(LETTERS) for _ in range(BLOCK))
            after = fnv_on(state, block)
            other = seen.get(after)
            if other is not None and other != block:
                pairs.append((other, block))
                state = after
                break
            seen[after] = block
    return pairs


def colliding_names(n, rng):
    bits = max(1, (n - 1).bit_length())
    pairs = colliding_pairs(bits, "c", rng)
    names = []
    for k in range(n):
        names.append("c" + "".join(pairs[b][(k >> b) & 1] for b in range(bits)))
    assert len({fnv_on(FNV_START, name) for name in names}) == 1
    return names


def random_names(n, length, rng):
    names = set()
    while len(names) < n:
        names.add("c" + "".join(rng.choice(LETTERS) for _ in range(length - 1)))
    return sorted(names)


def names_model(names):
    lines = ["var: x"]
    lines += ["const: %s = 1" % name for name in names]
    lines.append("max: x;")
    lines.append("s.t.")
    lines += ["%s x > 0;" % name for name in names]
    return "\n".join(lines) + "\n"


def indexes_model(n):
    lines = ["var: x"]
    lines += ["index: i%d = 1:2" % k for k in range(n)]
    lines.append("max: x;")
    lines.append("s.t.")
    lines += ["Sum([i0]; x) > %d;" % k for k in range(n)]
    return "\n".join(lines) + "\n"


def nesting_model(depth):
    text = "Sum([k = 1:1000]; " + "If(1; " * depth + "x" + ")" * depth + ")"
    return "var: x\nmax: " + continued(text) + ";\n"


def continued(text):
    # Continuation marks keep each physical line short.
    pieces = [text[i:i + 1000] for i in range(0, len(text), 1000)]
    return "\\\n".join(pieces)


def range_model(depth, row):
    deep = "(" * depth + "1" + ")" * depth
    if row:
        return "var: x\nmax: x;\ns.t.\n%s;\n" % continued(
            "ForAll([q = 1:100]; ForAll([k = 1:%s]; x > 0))" % deep)
    return "var: x\nmax: %s;\n" % continued("Sum([q = 1:100]; Sum([k = 1:%s]; x))" % deep)


def body_model(n):
    body = " + ".join("c[%d] x[j,%d]" % (k, k) for k in range(1, n + 1))
    return ("index: j = 1:6\nindex: k = 1:%d\nconst: c[k] = {k}\nvar: x[j, k]\n"
            "max: x[1,1];\ns.t.\nForAll([i = 1:3]; Sum([j]; %s) <= 1);\n"
            % (n, continued(body)))


def best_time(binary, model, out, runs):
    best = None
    for _ in range(runs):
        # Through the standard streams: a model file may have a bounded
        # number of lines in some builds, standard input never.
        with open(model, "rb") as source, open(out, "wb") as sink:
            start = time.perf_counter()
            done = subprocess.run([binary], stdin=source, stdout=sink, stderr=subprocess.PIPE)
            took = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit("%s failed on %s: %s" % (binary, model, done.stderr.decode()[:200]))
        best = took if best is None else min(best, took)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tarnflux", default="build/tarnflux")
    parser.add_argument("--old", help="a second build to time beside it")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--scale", type=float, default=1.0,
                        help="multiplies every N (the depth of nesting too)")
    args = parser.parse_args()
    rng = random.Random(17)
    builds = [("new", args.tarnflux)] + ([("old", args.old)] if args.old else [])

    def sizes(n):
        n = max(1, int(n * args.scale))
        return [n, 2 * n, 4 * n]

    families = []
    for n in sizes(16000):
        families.append(("names, colliding", n, names_model(colliding_names(n, rng))))
    for n in sizes(16000):
        length = 1 + BLOCK * (n - 1).bit_length()  # as long as the colliding names
        families.append(("names, random", n, names_model(random_names(n, length, rng))))
    for n in sizes(10000):
        families.append(("indexes", n, indexes_model(n)))
    for n in sizes(250):
        families.append(("nesting depth", n, nesting_model(n)))
    for n in sizes(2000):
        families.append(("range depth, Sum", n, range_model(n, False)))
    for n in sizes(2000):
        families.append(("range depth, ForAll", n, range_model(n, True)))
    # Below and past the longest body that a row runs by a program.
    for n in sizes(300):
        families.append(("body of a row", n, body_model(n)))
    for n in sizes(20000):
        families.append(("long body of a row", n, body_model(n)))

    folder = tempfile.mkdtemp(prefix="tarnflux-scaling-")
    try:
        header = "%-20s %8s" % ("input", "N") + "".join(" %15s" % name for name, _ in builds)
        print(header, flush=True)
        last, before = None, None
        for i, (family, n, text) in enumerate(families):
            model = os.path.join(folder, "m%d.ixm" % i)
            with open(model, "w") as f:
                f.write(text)
            times = [best_time(binary, model, os.path.join(folder, "o%d-%s.lp" % (i, name)),
                               args.runs) for name, binary in builds]
            if family != last:
                if last is not None:
                    print()
                before = None
            cells = []
            for k, t in enumerate(times):
                growth = "" if before is None else "x%.1f" % (t / max(before[k], 1e-6))
                cells.append(" %8.3fs %5s" % (t, growth))
            print("%-20s %8d" % (family, n) + "".join(cells), flush=True)
            last, before = family, times
            os.remove(model)
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
