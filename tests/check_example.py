#!/usr/bin/env python3
"""Translates one bundled example and compares it with its expected files.

    check_example.py --bin build/tarnflux examples/NAME.ixm

The example runs in its own folder (so that data files it names are found),
with NAME.stdin as standard input when that file exists. Its standard output
must equal NAME.lp, its standard error NAME.err (empty when there is no such
file), and its exit status 0.
"""
import argparse
import os
import subprocess
import sys


def read(path, default=b""):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("model")
    args = parser.parse_args()
    folder, name = os.path.split(os.path.abspath(args.model))
    stem = os.path.splitext(name)[0]
    base = os.path.join(folder, stem)
    proc = subprocess.run([os.path.abspath(args.bin), name], cwd=folder,
                          input=read(base + ".stdin"), capture_output=True, timeout=60)
    ok = True
    for label, got, want in (("lp model", proc.stdout, read(base + ".lp", None)),
                             ("standard error", proc.stderr, read(base + ".err"))):
        if want is None or got != want:
            print(f"{stem}: {label} differs from the expected file")
            ok = False
    if proc.returncode != 0:
        print(f"{stem}: exit status {proc.returncode}")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
