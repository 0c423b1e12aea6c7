#!/usr/bin/env python3
"""Runs the commands that a bundled example documents and checks what they
give.

    check_example.py --bin build/tarnflux examples/NAME.ixm
    check_example.py --solve examples/NAME.ixm

The comment at the top of NAME.ixm shows, each on a line of its own and
indented, the command that translates the example (`tarnflux ...`) and the
one that solves it (`lp_solve ...`), and quotes the optimum as lp_solve
reports it ("Value of objective function: 345").

Without --solve the translating command runs through the shell, in a fresh
folder holding the example's files but no .lp file, with `tarnflux` being
the binary under test and NAME.stdin (the replies a user types) as
standard input unless the command redirects it. The lp model it writes (the
file NAME.lp when the command names it, else standard output) must equal
NAME.lp; standard output, when the lp model goes to a file, must equal
NAME.out (empty when there is no such file); standard error must equal
NAME.err (empty when there is no such file), and the exit status be 0.

With --solve the solving command runs in the example's folder on the
shipped NAME.lp, and lp_solve must report the quoted optimum. It skips
(status 77) when lp_solve is not installed, unless TARNFLUX_NO_SKIP is set.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
OPTIMUM = re.compile(r'Value of objective function: *(-?[0-9.]+)')


def read(path, default=b""):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def header(model):
    """The commands and the optimum that the example's top comment gives."""
    commands = {}
    optimum = None
    with open(model, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                break
            command = re.match(r"#\s{2,}((tarnflux|lp_solve)\s.*?)\s*$", line)
            if command:
                commands.setdefault(command.group(2), command.group(1))
            quoted = OPTIMUM.search(line)
            if quoted and optimum is None:
                optimum = quoted.group(1)
    return commands, optimum


def agrees(got, stated):
    """lp_solve's figure rounds to the stated one at the digits it shows."""
    decimals = len(stated.split(".")[1]) if "." in stated else 0
    return abs(float(got) - float(stated)) <= 0.5 * 10 ** -decimals + 1e-9


def translate(binary, model, command):
    folder, name = os.path.split(os.path.abspath(model))
    stem = os.path.splitext(name)[0]
    base = os.path.join(folder, stem)
    with tempfile.TemporaryDirectory() as work:
        for entry in os.listdir(folder):
            if os.path.isfile(os.path.join(folder, entry)) and not entry.endswith(".lp"):
                shutil.copy(os.path.join(folder, entry), work)
        tools = os.path.join(work, ".bin")
        os.mkdir(tools)
        os.symlink(os.path.abspath(binary), os.path.join(tools, "tarnflux"))
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
        proc = subprocess.run(["sh", "-c", command], cwd=work, env=env,
                              input=read(base + ".stdin"), capture_output=True, timeout=60)
        written = read(os.path.join(work, stem + ".lp"), None)
    if written is None:
        checks = [("lp model (standard output)", proc.stdout, read(base + ".lp", None))]
    else:
        checks = [("lp model (" + stem + ".lp)", written, read(base + ".lp", None)),
                  ("standard output", proc.stdout, read(base + ".out"))]
    checks.append(("standard error", proc.stderr, read(base + ".err")))
    ok = True
    for label, got, want in checks:
        if want is None or got != want:
            print(f"{stem}: `{command}`: {label} differs from the expected file")
            ok = False
    if proc.returncode != 0:
        print(f"{stem}: `{command}`: exit status {proc.returncode}")
        ok = False
    return ok


def solve(model, command, optimum):
    stem = os.path.splitext(os.path.basename(model))[0]
    proc = subprocess.run(command, shell=True, cwd=os.path.dirname(os.path.abspath(model)),
                          capture_output=True, text=True, timeout=60)
    found = OPTIMUM.search(proc.stdout)
    if proc.returncode != 0 or found is None:
        print(f"{stem}: `{command}` ends with status {proc.returncode} and reports no optimum:")
        print(proc.stdout + proc.stderr)
        return False
    if not agrees(found.group(1), optimum):
        print(f"{stem}: `{command}` reports {found.group(1)}, the comment states {optimum}")
        return False
    print(f"{stem}: optimum {found.group(1)}")
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin")
    parser.add_argument("--solve", action="store_true")
    parser.add_argument("model")
    args = parser.parse_args()
    commands, optimum = header(args.model)
    wanted = "lp_solve" if args.solve else "tarnflux"
    if wanted not in commands or (args.solve and optimum is None):
        print(f"{args.model}: the top comment shows no `{wanted}` command"
              + (" or no quoted optimum" if args.solve else ""))
        return 1
    if args.solve:
        if shutil.which("lp_solve") is None and os.environ.get("TARNFLUX_NO_SKIP") is None:
            print("skipped: lp_solve is not installed (Debian package lp-solve)")
            return SKIP
        return 0 if solve(args.model, commands["lp_solve"], optimum) else 1
    if args.bin is None:
        parser.error("--bin is needed to translate")
    return 0 if translate(args.bin, args.model, commands["tarnflux"]) else 1


if __name__ == "__main__":
    sys.exit(main())
