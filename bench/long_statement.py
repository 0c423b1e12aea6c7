#!/usr/bin/env python3
"""Peak resident memory of one long statement, per byte of its text.

    python3 bench/long_statement.py [--build build] [--sizes 1,4,16] [--lines 1]

Each model declares `index: i = 1:N` and `var: x[i]`, has a one-term
objective, and then one row of N terms, S MB of text:

  flat         c: x_1 + x_2 + ... + x_N >= 1;
  subscripted  c: x[1] + x[2] + ... + x[N] >= 1;
  body         ForAll([k = 1:2]; x[1] + x[2] + ... + x[N] >= 1);

The body is read twice: once as its first reading, once as the one that
would record it.

N is the smallest count of terms whose row has at least S * 10^6 bytes. The
row is one line, or is broken into --lines lines of about the same length
(the statement still ends only at its ';'). Beside each model runs its
baseline: the same declarations, and the row of its first term only, so that
what the declarations of N variables take is not charged to the statement.

Each of tarnflux and tarnflux_plain (from --build, with -q, the lp model to
/dev/null) runs each model under /usr/bin/time -v, --runs times, and the
largest peak RSS counts. Printed per model and binary: the statement's bytes,
the peak RSS of the model and of its baseline, and the bytes of peak memory
per byte of statement text, both whole (peak / S) and above the baseline
((peak - baseline) / S). A run that fails or writes diagnostics is reported
on its row in place of the numbers.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def term_texts(kind):
    if kind == "flat":
        return lambda k: f"x_{k}"
    return lambda k: f"x[{k}]"


def row_terms(kind, target):
    """The terms of a row of at least `target` bytes."""
    term = term_texts(kind)
    terms = []
    size = len("c: ") + len(" >= 1;")
    k = 0
    while size < target:
        k += 1
        terms.append(term(k))
        size += len(terms[-1]) + (3 if k > 1 else 0)
    return terms


def statement(terms, lines, kind="flat"):
    """`c: t1 + t2 + ... >= 1;` in `lines` lines of about the same length;
    for the body kind, the row in a ForAll of two combinations."""
    start, end = ("ForAll([k = 1:2]; ", ");") if kind == "body" else ("c: ", ";")
    if lines <= 1:
        return start + " + ".join(terms) + " >= 1" + end + "\n"
    per_line = -(-len(terms) // lines)
    chunks = [" + ".join(terms[at:at + per_line]) for at in range(0, len(terms), per_line)]
    return start + " +\n".join(chunks) + " >= 1" + end + "\n"


def model(count, row):
    return f"index: i = 1:{count}\nvar: x[i]\nmin: x_1;\ns.t.\n{row}"


def peak_kib(binary, path, workdir):
    """Peak RSS in KiB of one run, or the reason it failed."""
    report = os.path.join(workdir, "time.txt")
    done = subprocess.run(["/usr/bin/time", "-v", "-o", report, binary, "-q", path, "/dev/null"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0 or done.stderr:
        first = done.stderr.decode(errors="replace").strip().splitlines()
        return None, f"status {done.returncode}" + (f": {first[0][:80]}" if first else "")
    with open(report) as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            if key == "Maximum resident set size (kbytes)":
                return int(value), None
    return None, "no peak RSS in /usr/bin/time's report"


def largest_peak(binary, path, workdir, runs):
    peaks = []
    for _ in range(runs):
        kib, error = peak_kib(binary, path, workdir)
        if error:
            return None, error
        peaks.append(kib)
    return max(peaks), None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"),
                        help="folder of tarnflux and tarnflux_plain (default: build/)")
    parser.add_argument("--sizes", default="1,4,16", help="statement sizes in MB (10^6 bytes), comma-separated")
    parser.add_argument("--lines", type=int, default=1, help="lines the statement is broken into (default 1)")
    parser.add_argument("--runs", type=int, default=1, help="runs of each command; the largest peak counts")
    parser.add_argument("--markdown", action="store_true", help="print the table in Markdown")
    args = parser.parse_args()
    if not os.path.exists("/usr/bin/time"):
        parser.error("needs /usr/bin/time (apt-get install time)")
    binaries = [os.path.join(args.build, name) for name in ("tarnflux", "tarnflux_plain")]
    for b in binaries:
        if not os.access(b, os.X_OK):
            parser.error(f"no {b}: build it first (tarnflux_plain comes with the tests)")

    columns = ["binary", "statement", "terms", "text bytes", "peak RSS", "baseline RSS",
               "peak/byte", "(peak-base)/byte"]
    rows = []
    workdir = tempfile.mkdtemp(prefix="tarnflux-long-")
    try:
        for kind in ("flat", "subscripted", "body"):
            for size in args.sizes.split(","):
                terms = row_terms(kind, int(float(size) * 1e6))
                row = statement(terms, args.lines, kind)
                path = os.path.join(workdir, "long.ixm")
                base = os.path.join(workdir, "base.ixm")
                with open(path, "w") as f:
                    f.write(model(len(terms), row))
                with open(base, "w") as f:
                    f.write(model(len(terms), statement(terms[:1], 1, kind)))
                text = len(row.encode())
                for binary in binaries:
                    name = os.path.basename(binary)
                    cells = [name, f"{kind} {size} MB", str(len(terms)), str(text)]
                    peak, error = largest_peak(binary, path, workdir, args.runs)
                    floor, base_error = largest_peak(binary, base, workdir, args.runs)
                    if error or base_error:
                        cells += [error or "-", base_error or "-", "-", "-"]
                    else:
                        cells += [f"{peak / 1024:.1f} MiB", f"{floor / 1024:.1f} MiB",
                                  f"{peak * 1024 / text:.1f}", f"{(peak - floor) * 1024 / text:.1f}"]
                    rows.append(cells)
                    print(f"# {' '.join(cells)}", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    if args.markdown:
        print("| " + " | ".join(columns) + " |")
        print("|" + "|".join("---" for _ in columns) + "|")
        for cells in rows:
            print("| " + " | ".join(cells) + " |")
        return 0
    table = [columns] + rows
    widths = [max(len(r[i]) for r in table) for i in range(len(columns))]
    for r in table:
        print("  ".join(c.rjust(w) if i > 1 else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
