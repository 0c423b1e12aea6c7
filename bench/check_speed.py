#!/usr/bin/env python3
"""Times tarnflux-check against the plain build of tarnflux (every cache
off, the mode the checker translates in) on the bench families, and gives
the peak memory of both.

    check_speed.py --build build [--sizes 1e6] [--families transport,masked] [--runs 3]

Both binaries come from the build folder (a Release build with the tests,
which makes tarnflux_plain). The plain build writes its lp model to
/dev/null and the checker throws its own away, so that neither pays for the
disk. Printed per family: the median wall time of each, their ratio, and
the largest peak resident memory of the runs. The checker is to stay within
1.5 times the plain build, with memory bounded by the model, not by its
findings.
"""
import argparse
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402
import gen_models  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--sizes", default="1e6")
    parser.add_argument("--families", default="transport,multi,triangular,masked,data")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workdir")
    args = parser.parse_args()
    plain = os.path.abspath(os.path.join(args.build, "tarnflux_plain"))
    checker = os.path.abspath(os.path.join(args.build, "tarnflux-check"))
    print("| family | terms | plain (s) | checker (s) | checker/plain | plain MiB | checker MiB |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as scratch:
        workdir = args.workdir or scratch
        for family in args.families.split(","):
            for size in args.sizes.split(","):
                ixm, _, dims = gen_models.write_models(family, float(size), workdir)
                times = {"plain": [], "checker": []}
                peaks = {"plain": 0, "checker": 0}
                for _ in range(args.runs):
                    for tool, cmd in (("plain", [plain, ixm, "/dev/null"]),
                                      ("checker", [checker, ixm])):
                        wall, rss, _, _ = compare.timed(cmd, workdir)
                        times[tool].append(wall)
                        peaks[tool] = max(peaks[tool], rss)
                p = statistics.median(times["plain"])
                c = statistics.median(times["checker"])
                terms = gen_models.term_count(family, dims)
                print(f"| {family} | {terms} | {p:.2f} | {c:.2f} | {c / p:.2f} | "
                      f"{peaks['plain'] / 1024:.0f} | {peaks['checker'] / 1024:.0f} |", flush=True)


if __name__ == "__main__":
    sys.exit(main())
