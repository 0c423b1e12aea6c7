#!/usr/bin/env python3
"""Differential test of two tarnflux builds on the reading of data.

    diff_data.py --old OLD_BUILD --new NEW_BUILD [--count N] [--seed S] [--jobs J]
    diff_data.py --old X --new Y --show SEED    (print one case)

OLD_BUILD and NEW_BUILD are build folders: each case runs through their
`tarnflux`, `tarnflux_plain` and `tarnflux-check` (plain and with
`--summary`), and standard output, standard error, exit status and the
files written must agree byte for byte.

The models are small, the data is not tidy: each case declares plain and
indexed constants in a few groups, each group reading from a data file
loaded whole, from live standard input or from prompts (`input:` switches
between them, and names the same file again), and the lines given are any
mix of numbers in every form the reader meets (signs, exponents, '@',
tabs, vertical tabs and form feeds before them, text and comments after
them, forms it refuses), blank lines, comment lines, lines ended by CR LF
or by code 4, lines holding NUL bytes before or after their number, lines
longer than the first bytes that are looked at one by one, a byte order
mark, a last line with or without its newline, and values left unread.
The first difference is printed with both results and the run stops with
status 1. This is a developer's tool, not a CI test.
"""
import argparse
import multiprocessing
import os
import random
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from diff_tables import run_case  # noqa: E402

NUMBERS = ["0", "1", "-3", "+4", "12.714", ".5", "5.", "2.5e1", "1e3", "1e", "1e+", "-0",
           "007", "1.2.3", "3e-2", "65.535", "123456789012345678", "0.1234567890123456789"]
REFUSED = ["x25", "abc", "-", ".", "e5", "inf", "nan", "0x10", "1e400", "--1", "+"]
BEFORE = ["", "", "", " ", "  ", "\t", "@", " @ ", "\v", "\f", "\r", " \f"]
AFTER = ["", "", "", " ", "\t", " # note", "; note", "kg", " 7", ",5", " trailing words", "\r",
         "@", "\f", "\v"]
ENDS = [b"\n", b"\n", b"\n", b"\r\n", b"\x04", b"\r\r\n"]


def data_line(rng, junk):
    """One line's bytes without its line end; a refused one at the rate `junk`."""
    if rng.random() < junk:
        # A form feed or a vertical tab alone is no blank of a data line.
        return (rng.choice(BEFORE) + rng.choice(REFUSED + ["", "# x"]) + rng.choice(AFTER)).encode()
    r = rng.random()
    if r < 0.12:
        return rng.choice([b"", b" ", b"\t", b"@", b"\r", b"  @ \t", b"\r@"])
    if r < 0.22:
        return (rng.choice(BEFORE[:8]) + rng.choice(["#", ";"]) + rng.choice(["", " note", "5"])).encode()
    text = (rng.choice(BEFORE) + rng.choice(NUMBERS) + rng.choice(AFTER)).encode()
    if rng.random() < 0.06:
        at = rng.randint(0, len(text))
        text = text[:at] + b"\0" + rng.choice([b"", b"9", b"x", b"\0"]) + text[at:]
    if rng.random() < 0.08:
        # Past the bytes looked at one by one, with a NUL byte or code 4 there.
        pad = b" " * rng.randint(25, 60)
        tail = rng.choice([b"", b"\0" + b"z" * rng.randint(0, 40), b"\x04" + b"8", b"#" * 50])
        text = rng.choice([pad + text, text + pad + tail])
    return text


def data_text(rng, count, junk):
    out = b"\xEF\xBB\xBF" if rng.random() < 0.05 else b""
    for _ in range(count):
        out += data_line(rng, junk) + rng.choice(ENDS)
    if rng.random() < 0.3:
        out += data_line(rng, junk)  # no line end after the last line
    return out


def random_case(seed):
    rng = random.Random(seed)
    junk = rng.choice([0, 0.01, 0.05])
    files = {}
    lines = []
    names = []
    sizes = {1}
    n_values = 0
    for g in range(rng.randint(1, 4)):
        decl = []
        wanted = 0
        for k in range(rng.randint(1, 3)):
            stem = "c%d_%d" % (g, k)
            if rng.random() < 0.5:
                decl.append("const: " + stem)
                names.append(stem + " x")
                wanted += 1
            else:
                size = rng.randint(1, 12)
                sizes.add(size)
                decl.append("const: %s[i%d]" % (stem, size))
                names.append("Sum([j = 1:%d]; %s[j] y[j])" % (size, stem))
                wanted += size
        n_values += wanted
        source = rng.choice(["file", "file", "file", "stdin", "prompt", "again"])
        if source == "again" and files:
            lines.append("input: " + rng.choice(sorted(files)))
        elif source in ("file", "again"):
            name = "d%d.dat" % g
            # Mostly enough lines: a few comments and blanks among them, and
            # sometimes values left over or too few.
            files[name] = data_text(rng, max(0, int(wanted * 1.6) + rng.randint(-2, 6)), junk)
            lines.append(rng.choice(["input: ", "input:\t", "input:  \r"]) + name
                         if rng.random() < 0.9 else "input:\n" + name)
        elif source == "prompt":
            lines.append("input: ?")
        elif rng.random() < 0.1:
            lines.append("input: " + rng.choice(["missing.dat", "?x", "@d.dat"]))
        lines += decl
        # A statement that opens a section reads the values from the source.
        lines.append("index: z%d = 1:1" % g)
    head = ["index: i%d = 1:%d" % (s, s) for s in sorted(sizes)]
    tail = ["var: x", "var: y[i%d]" % max(sizes), "max: " + " + ".join(names) + ";", ""]
    files["m.ixm"] = "\n".join(head + lines + tail).encode()
    # Standard input holds data too: for the groups that read it live, and
    # as the replies to prompts.
    stdin = data_text(rng, int(n_values * 1.6) + rng.randint(0, 5), junk)
    return {"args": ["m.ixm", "out.lp"], "files": files, "stdin": stdin}


PROGRAMS = [("tarnflux", []), ("tarnflux_plain", []), ("tarnflux-check", []),
            ("tarnflux-check", ["--summary", "--format=json"])]


def run_all(build, case, folder):
    results = []
    for program, extra in PROGRAMS:
        args = case["args"] if program != "tarnflux-check" else extra + case["args"][:1]
        one = dict(case, args=args)
        results.append((program, run_case(os.path.join(build, program), one, folder)))
    return results


def _check(job):
    seed, old, new, root = job
    case = random_case(seed)
    scratch = os.path.join(root, "w%d" % os.getpid())
    a = run_all(old, case, os.path.join(scratch, "old"))
    b = run_all(new, case, os.path.join(scratch, "new"))
    for (program, x), (_, y) in zip(a, b):
        if x != y:
            return seed, program, x, y
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--old", required=True, help="the reference build folder")
    parser.add_argument("--new", required=True, help="the build folder under test")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--show", type=int, metavar="SEED", help="print one case and stop")
    args = parser.parse_args()
    if args.show is not None:
        case = random_case(args.show)
        for name, data in sorted(case["files"].items()):
            print("== %s\n%r" % (name, data))
        print("== stdin\n%r" % case["stdin"])
        return 0
    root = tempfile.mkdtemp(prefix="diff_data_")
    jobs = [(s, args.old, args.new, root) for s in range(args.seed, args.seed + args.count)]
    try:
        with multiprocessing.Pool(args.jobs) as pool:
            for done, found in enumerate(pool.imap_unordered(_check, jobs, chunksize=8), 1):
                if found is not None:
                    seed, program, x, y = found
                    print("difference at seed %d in %s" % (seed, program))
                    print("old: %r\nnew: %r" % (x, y))
                    pool.terminate()
                    return 1
                if done % 1000 == 0:
                    print("%d cases agree" % done, flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("%d cases agree in every program" % args.count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
