#!/usr/bin/env python3
"""Runs the commands of the guide's section "Solving the lp model" and
checks that every solver finds the same optimum.

    check_solving.py --bin build/tarnflux --export build/export/tarnflux-export \
        docs/language.md examples/

Each ```sh block of the section runs through the shell, in order, in one
fresh folder that holds a copy of the examples, with `tarnflux` and
`tarnflux-export` being the binaries under test; it must end with status 0. The ```text blocks that
follow a ```sh block are what it prints: every line of them, blanks
squeezed, must be a line of its standard output or of a file it wrote.
A block that runs a solver (lp_solve without -parse_only, glpsol, cbc) must
report an optimum; the optima of one example (the one the block names)
must agree with each other and with the one that the example's comment
states, and each example shown must be solved by all three solvers.

Skips (status 77) when lp_solve, glpsol or cbc is not installed, or
tarnflux-export was not built, unless TARNFLUX_NO_SKIP is set.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_example import agrees, header  # noqa: E402
from solver_tools import SOLVERS, missing_status  # noqa: E402

SECTION = "## Solving the lp model"
# How each solver reports its optimum, in its output or its report file.
REPORTS = {
    "lp_solve": re.compile(r"^Value of objective function: *(\S+)$", re.M),
    "glpsol": re.compile(r"^Objective: +\S+ = (\S+) \((?:MIN|MAX)imum\)$", re.M),
    "cbc": re.compile(r"^(?:Objective value: +|Optimal - objective value )(\S+)$", re.M),
}


def blocks(guide):
    """The section's ```sh blocks, each with the lines of the ```text
    blocks that follow it."""
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    start = text.index(SECTION + "\n")
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    found = []
    for role, body in re.findall(r"^```(\w*)\n(.*?)^```$", section, flags=re.S | re.M):
        if role == "sh":
            found.append((body, []))
        elif role == "text" and found:
            found[-1][1].extend(body.splitlines())
    return found


def squeeze(line):
    return " ".join(line.split())


def solver_of(command):
    for solver in ("glpsol", "cbc"):
        if re.search(rf"\b{solver}\b", command):
            return solver
    if re.search(r"\blp_solve\b", command) and "-parse_only" not in command:
        return "lp_solve"
    return None


def run(binary, exporter, guide, examples):
    faults = []
    optima = {}  # example -> [(solver, optimum)]
    stems = [e[:-4] for e in os.listdir(examples) if e.endswith(".ixm")]
    with tempfile.TemporaryDirectory() as work:
        for entry in os.listdir(examples):
            shutil.copy(os.path.join(examples, entry), work)
        tools = tempfile.mkdtemp(dir=work, prefix=".bin")
        os.symlink(os.path.abspath(binary), os.path.join(tools, "tarnflux"))
        os.symlink(os.path.abspath(exporter), os.path.join(tools, "tarnflux-export"))
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
        for command, shown in blocks(guide):
            before = {e: os.stat(os.path.join(work, e)).st_mtime_ns for e in os.listdir(work)}
            proc = subprocess.run(["sh", "-e", "-c", command], cwd=work, env=env,
                                  capture_output=True, text=True, timeout=120)
            where = "`" + " ; ".join(command.splitlines()) + "`"
            if proc.returncode != 0:
                faults.append(f"{where} ends with status {proc.returncode}:\n{proc.stdout}{proc.stderr}")
                continue
            output = proc.stdout
            for entry in sorted(os.listdir(work)):
                path = os.path.join(work, entry)
                if os.path.isfile(path) and before.get(entry) != os.stat(path).st_mtime_ns:
                    with open(path, encoding="utf-8", errors="replace") as f:
                        output += f.read()
            lines = {squeeze(l) for l in output.splitlines()}
            for line in shown:
                if squeeze(line) not in lines:
                    faults.append(f"{where} does not print the line shown: {line!r}")
            solver = solver_of(command)
            if solver is None:
                continue
            reports = REPORTS[solver].findall(output)
            names = {n for n in stems if re.search(rf"\b{n}\b", command)}
            if not reports or len(names) != 1:
                faults.append(f"{where}: no optimum of {solver}, or not one example named")
                continue
            optima.setdefault(names.pop(), []).append((solver, reports[-1]))
    for name, found in sorted(optima.items()):
        _, stated = header(os.path.join(examples, name + ".ixm"))
        print(f"{name}: " + ", ".join(f"{s} {v}" for s, v in found) + f"; stated {stated}")
        for solver, value in found:
            if stated is None or not agrees(value, stated):
                faults.append(f"{name}: {solver} finds {value}, the example states {stated}")
        missing = set(SOLVERS) - {s for s, _ in found}
        if missing:
            faults.append(f"{name}: the section solves it without {', '.join(sorted(missing))}")
    if not optima:
        faults.append(f"{guide}: the section solves no example")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--export", default="")
    parser.add_argument("guide")
    parser.add_argument("examples")
    args = parser.parse_args()
    status = missing_status(args.export)
    if status is not None:
        return status
    faults = run(args.bin, args.export, args.guide, args.examples)
    print("\n".join(faults) if faults else "every path finds the stated optimum")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
