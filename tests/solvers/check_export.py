#!/usr/bin/env python3
"""Solves lp models three ways and checks that they agree: lp_solve on the
lp model, glpsol and CBC on tarnflux-export's CPLEX LP, and glpsol and CBC
on its free MPS.

    check_export.py --export build/export/tarnflux-export examples/

The models are every shipped example's lp model (examples/*.lp) and the
table MODELS below; those whose names fit in 8 characters are solved from
fixed MPS too. For each, every path must end in the same status
(optimal, infeasible or unbounded) and, when optimal, find the same optimum;
where the table marks the optimum unique, the values of the variables must
agree as well (the auxiliary columns `~r_N` that CPLEX LP needs for a range
left aside), and glpsol's report must list the rows under lp_solve's names.
A model that a format cannot carry in a form both solvers read (a max
objective in MPS) must be refused with the message of REFUSALS. Then the
refusals and the bad input: the exact message, status 1, and a named output
left as it was (or not created), with no temporary file left beside it;
standard input and output; the command line's options and mistakes.

Prints the table of optima. Skips (status 77) when lp_solve, glpsol or cbc
is not installed, or tarnflux-export was not built, unless TARNFLUX_NO_SKIP
is set.
"""
import argparse
import glob
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile

from solver_tools import missing_status

TOLERANCE = 1e-6

# name, lp model, whether the optimum is unique (the values are compared).
MODELS = [
    # General integers with no upper bound: glpsol takes an integer column
    # that MPS gives only a lower bound for as binary, and finds 9.
    ("integers-max", "max: 5x + 4y;\nc1: 6x + 4y <= 24;\nc2: x + 2y <= 6;\nint x, y;\n", True),
    ("integers-min", "min: -5x - 4y;\nc1: 6x + 4y <= 24;\nc2: x + 2y <= 6;\nint x, y;\n", True),
    ("integers-large", "min: 3a + 2b;\nc1: a + b >= 37.5;\nc2: a - b <= 3;\nint a, b;\n", True),
    # Integers below zero: a bounded at -9, b free.
    ("integers-negative", "min: a + b;\nc1: a + 2b >= -7.5;\nc2: a - b <= 1;\na >= -9;\n"
     "b >= -1e30;\nint a, b;\n", True),
    # A negative lower bound (z, and y's -4 that the rows pass over) and a
    # free variable through -1e30.
    ("negative-free", "min: x + 2y + z;\nc1: x + y >= -3;\nc2: x - y <= 1;\nc3: z - y <= 5;\n"
     "x >= -1e30;\ny >= -4;\nz >= -7;\n", True),
    # Ranges: both sides in one row, and R1: <= 6 on a row of its own.
    ("range-max", "max: 2x + 3y;\nc1: -5 <= x + y <= 10;\nc2: x - y >= -2;\nx <= 8;\n", True),
    ("range-min", "min: x + 3y;\nR1: x + y >= 2;\nR1: <= 6;\nR2: x - y >= -1;\nR2: <= 1;\n", True),
    # A range on a <= row: its lower side, 2, holds the optimum.
    ("range-below", "min: x + 3y;\nc1: x + y <= 6;\nc1: >= 2;\nc2: x - y <= 1;\n", True),
    ("equalities", "min: 3x + 2y + 4z;\nc1: x + y + z = 10;\nc2: x - y = 2;\nc3: z >= 1;\n", True),
    # row_x is a row (labelled); 2 y <= 8 is the bound y <= 4; R3 a row too.
    ("row-and-bound", "max: x + y;\nc1: x + y <= 12;\nrow_x: x <= 5;\n2 y <= 8;\n"
     "R3: -x >= -7;\n", True),
    ("row-and-bound-min", "min: -x - y;\nc1: x + y <= 12;\nrow_x: x <= 5;\n2 y <= 8;\n", True),
    # Constants on both sides of a row are folded into its right-hand side.
    ("constants-both-sides", "min: x + y;\nc1: 3 x + 2 >= 8 - x;\nc2: y + 1 >= 2 + 0.5;\n", True),
    # The way out of an objective constant: a variable fixed at 1.
    ("constant-as-fixed-column", "min: 2x + 3y + 10 one;\nc1: x + y >= 4;\none = 1;\n", True),
    ("max-with-constant-column", "max: 2x + 3y - 4 one;\nc1: x + y <= 4;\nc2: y <= 1.5;\n"
     "one = 1;\n", True),
    # lp_solve's sections: free (no lower bound), bin (0 or 1), int.
    ("free-bin-int", "min: -x - 2y + z;\nc1: x + y + z <= 5.5;\nc2: z - x >= -2;\nfree z;\n"
     "bin y;\nint x;\n", False),
    # No objective: its sense does not matter, and MPS carries the model.
    ("max-without-objective", "max: ;\nc1: x + y >= 2;\nc2: x - y = 1;\n", False),
    ("infeasible", "min: x + y;\nc1: x + y <= 2;\nc2: x >= 3;\n", False),
    ("infeasible-integer", "min: x + y;\nc1: x + y <= 2.5;\nc2: x >= 3;\nint x;\n", False),
    ("unbounded", "min: -x - y;\nc1: x - y <= 2;\n", False),
    ("unbounded-max", "max: x + y;\nc1: x - y <= 2;\n", False),
]

# name, lp model, whether the optimum is unique, the formats that carry it.
PARTLY_CARRIED = [
    # Names of 8 characters fit fixed MPS.
    ("names-of-eight", "min: 2 shipment + 3 transfer;\ncapacity: shipment + transfer >= 4;\n"
     "limit_of: shipment <= 3;\n", True, ("lp", "freemps", "mps")),
    # Brackets, which CPLEX LP refuses, stand in free MPS.
    ("bracket-names", "min: x[1] + 2 x[2];\nc[1]: x[1] + x[2] >= 3;\nc[2]: x[1] <= 2;\n", True,
     ("freemps",)),
]

MAX_IN_MPS = ("tarnflux-export: the objective is max:, and MPS has no objective sense that "
              "glpsol and CBC read; use --to lp, or minimise the negated objective\n")

# name, lp model, arguments before the files, the whole standard error.
REFUSALS = [
    ("constant-lp", "min: 2x + 3y + 10;\nc1: x + y >= 4;\n", ["--to", "lp"],
     "tarnflux-export: the objective has the constant 10, which glpsol and CBC do not read "
     "alike in any format; write it as a term of a variable fixed at 1, or leave it out and add "
     "it to the optimum\n"),
    ("constant-freemps", "max: 2x + 3y - 1.5;\nc1: x + y <= 4;\n", ["--to", "freemps"],
     "tarnflux-export: the objective has the constant -1.5, which glpsol and CBC do not read "
     "alike in any format; write it as a term of a variable fixed at 1, or leave it out and add "
     "it to the optimum\n"),
    ("max-freemps", "max: x;\nc1: x <= 4;\n", ["--to", "freemps"], MAX_IN_MPS),
    ("fixed-mps-long-row", "min: x + y;\ncapacity_1: x + y >= 2;\n", ["--to", "mps"],
     "tarnflux-export: the row name 'capacity_1' is longer than the 8 characters of fixed MPS; "
     "use --to freemps or --to lp, or rename it in the model\n"),
    ("fixed-mps-long-column", "min: ship_1_10 + y;\nc1: ship_1_10 + y >= 2;\n", ["--to", "mps"],
     "tarnflux-export: the column name 'ship_1_10' is longer than the 8 characters of fixed MPS; "
     "use --to freemps or --to lp, or rename it in the model\n"),
    ("lp-bracket-name", "min: x[1] + y;\nc1: x[1] + y >= 2;\n", [],
     "tarnflux-export: the column name 'x[1]' holds the character '[', which CPLEX LP does not "
     "allow; use --to freemps, or rename it in the model\n"),
    ("lp-free-row", "min: x;\nc1: x >= 1;\nc2: x + y >= -1e30;\n", [],
     "tarnflux-export: the row c2 has no finite side, and CPLEX LP as GLPK writes it leaves such "
     "a row out; use --to freemps, or remove the row\n"),
    ("lp-no-row", "min: x + y;\nx >= 1;\ny >= 2;\n", [],
     "tarnflux-export: the lp model has no row, and CPLEX LP as GLPK writes it holds no problem "
     "without one; use --to freemps\n"),
    ("mps-empty-column", "min: x;\nc1: x >= 1;\nz <= 4;\n", ["--to", "freemps"],
     "tarnflux-export: the column z is in no row and not in the objective, and MPS lists a column "
     "by its coefficients; use --to lp\n"),
    ("fixed-mps-inexact-number", "min: x;\nc1: x >= 1234567.123456;\n", ["--to", "mps"],
     "tarnflux-export: the number 1234567.123456 (a side of row c1) would be written in fixed "
     "MPS with fewer digits than lp_solve holds; use --to freemps or --to lp\n"),
    ("semi-continuous", "max: x + y;\nc1: x + y <= 4;\nx <= 3;\nsec x;\n", [],
     "tarnflux-export: the column x is semi-continuous (sec or sin), which tarnflux-export does "
     "not write; solve the model with lp_solve\n"),
    ("sos", "max: x + y + z;\nc1: x + y + z <= 4;\nx <= 3;\ny <= 3;\nz <= 3;\nsos1\n"
     "s1: x:1, y:2, z:3;\n", ["--to", "freemps"],
     "tarnflux-export: the column x is in an sos1 or sos2 set, which tarnflux-export does not "
     "write; solve the model with lp_solve\n"),
    # lp_solve calls the second row R2, the name that the first one has.
    ("row-named-as-unlabelled", "min: x + y;\nR2: x + y >= 2;\nx - y >= -1;\n", [],
     "tarnflux-export: the row name 'R2' stands for two rows (the objective counted), as "
     "lp_solve names a row without a label R and its number; label the rows in the model\n"),
    ("row-named-as-objective", "min: x + y;\nR0: x + y >= 2;\n", ["--to", "freemps"],
     "tarnflux-export: the row name 'R0' stands for two rows (the objective counted), as "
     "lp_solve names a row without a label R and its number; label the rows in the model\n"),
    # lp_solve keeps these as infinite bounds and sides, which a writer
    # would leave out.
    ("column-above-infinity", "min: x + y;\nc1: x + y >= 2;\nx >= 1e30;\n", [],
     "tarnflux-export: the column x has >= 1e30 or <= -1e30, an infinite side that no format "
     "carries; remove it from the model\n"),
    ("column-below-minus-infinity", "min: x + y;\nc1: x + y >= 2;\ny <= -1e30;\n",
     ["--to", "freemps"],
     "tarnflux-export: the column y has >= 1e30 or <= -1e30, an infinite side that no format "
     "carries; remove it from the model\n"),
    ("row-above-infinity", "min: x + y;\nc1: x + y >= 1e30;\n", ["--to", "freemps"],
     "tarnflux-export: the row c1 has >= 1e30 or <= -1e30, an infinite side that no format "
     "carries; remove it from the model\n"),
    ("row-below-minus-infinity", "min: x + y;\nc1: x + y >= 2;\nc2: x - y <= -1e30;\n", [],
     "tarnflux-export: the row c2 has >= 1e30 or <= -1e30, an infinite side that no format "
     "carries; remove it from the model\n"),
    ("lp-keyword-name", "min: st + 2 end;\nc1: st + end >= 2;\n", [],
     "tarnflux-export: the column name 'st' is a keyword of CPLEX LP; use --to freemps, or "
     "rename it in the model\n"),
    # A way out is named only where the name fits: CPLEX LP takes 100
    # characters, free MPS 159.
    ("freemps-long-name", "min: " + "v" * 160 + " + y;\nc1: " + "v" * 160 + " + y >= 2;\n",
     ["--to", "freemps"],
     "tarnflux-export: the column name '" + "v" * 160 + "' is longer than the 159 characters "
     "that CBC reads in MPS; rename it in the model\n"),
    ("fixed-mps-name-for-free-mps-only", "min: " + "v" * 120 + ";\nc1: " + "v" * 120 + " >= 2;\n",
     ["--to", "mps"],
     "tarnflux-export: the column name '" + "v" * 120 + "' is longer than the 8 characters of "
     "fixed MPS; use --to freemps, or rename it in the model\n"),
    ("bad-input", "max: 2x+3y;\nc1: x + y <= 4;\nc1: x + ;\n", [],
     "tarnflux-export: in.lp: syntax error on line 3\n"
     "tarnflux-export: in.lp: lp_solve's reader refuses the lp model\n"),
]


def run(args, cwd, stdin=None):
    return subprocess.run(args, cwd=cwd, input=stdin, capture_output=True, text=True, timeout=120)


def number(text):
    return float(text)


def lp_solve(path, cwd):
    """(status, optimum, values, row names) as lp_solve reports them."""
    out = run(["lp_solve", "-S3", path], cwd).stdout
    if "This problem is infeasible" in out:
        return "infeasible", None, {}, None
    if "This problem is unbounded" in out:
        return "unbounded", None, {}, None
    found = re.search(r"^Value of objective function: *(\S+)$", out, re.M)
    if not found:
        return "failed: " + out.strip()[-200:], None, {}, None
    values, rows = {}, []
    part = None
    for line in out.splitlines():
        if line.startswith("Actual values of the variables"):
            part = values
        elif line.startswith("Actual values of the constraints"):
            part = rows
        elif line.strip() and part is not None:
            words = line.split()
            if len(words) != 2:
                part = None
            elif part is values:
                values[words[0]] = number(words[1])
            else:
                rows.append(words[0])
    return "optimal", number(found.group(1)), values, rows


def glpsol_report_section(report, title):
    """The entries of the Row or Column section of glpsol's report: name and
    activity; a long name stands on a line of its own."""
    lines = report.splitlines()
    entries = []
    for k, line in enumerate(lines):
        if re.match(rf"^\s+No\.\s+{title} name", line):
            body = lines[k + 2:]
            break
    else:
        return entries
    joined = []
    for line in body:
        if not line.strip():
            break
        if joined and not re.match(r"^\s*\d+ ", line):
            joined[-1] += " " + line
        else:
            joined.append(line)
    for line in joined:
        words = line.split()
        rest = [w for w in words[2:] if w not in ("B", "NL", "NU", "NF", "NS", "*")]
        entries.append((words[1], number(rest[0])))
    return entries


def glpsol(path, form, cwd):
    """(status, optimum, values, row names) as glpsol reports them."""
    proc = run(["glpsol", form, path, "-o", "report.txt"], cwd)
    out = proc.stdout
    if "NO PRIMAL FEASIBLE SOLUTION" in out:
        return "infeasible", None, {}, None
    if "UNBOUNDED" in out:
        return "unbounded", None, {}, None
    report_path = os.path.join(cwd, "report.txt")
    report = open(report_path, encoding="utf-8").read() if os.path.exists(report_path) else ""
    found = re.search(r"^Objective: +\S+ = (\S+) \((?:MIN|MAX)imum\)$", report, re.M)
    status = re.search(r"^Status: +(.*)$", report, re.M)
    if not found or not status or "OPTIMAL" not in status.group(1):
        return "failed: " + (out + proc.stderr).strip()[-300:], None, {}, None
    values = dict(glpsol_report_section(report, "Column"))
    rows = [name for name, _ in glpsol_report_section(report, "Row")]
    return "optimal", number(found.group(1)), values, rows


def cbc(path, cwd):
    """(status, optimum, values) as CBC writes its solution file."""
    solution = os.path.join(cwd, "cbc.txt")
    if os.path.exists(solution):
        os.remove(solution)
    proc = run(["cbc", path, "solve", "solu", solution], cwd)
    if not os.path.exists(solution):
        return "failed: " + (proc.stdout + proc.stderr).strip()[-300:], None, {}, None
    lines = open(solution, encoding="utf-8").read().splitlines()
    first = lines[0] if lines else ""
    if first.startswith("Infeasible"):
        return "infeasible", None, {}, None
    if first.startswith("Unbounded"):
        return "unbounded", None, {}, None
    found = re.match(r"^Optimal - objective value (\S+)$", first)
    if not found:
        return "failed: " + first, None, {}, None
    values = {}
    for line in lines[1:]:
        words = line.replace("**", " ").split()
        if len(words) >= 3:
            values[words[1]] = number(words[2])
    return "optimal", number(found.group(1)), values, None


def close(a, b):
    return abs(a - b) <= TOLERANCE * max(1.0, abs(a), abs(b))


def export(binary, args, cwd, model="model.lp", out=None):
    return run([binary, *args, model] + ([out] if out else []), cwd)


def solve_all(binary, name, text, unique, faults, table, formats=None):
    """Every path of `formats`; without them, every path that the model's
    names and sense allow."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "model.lp"), "w", encoding="utf-8") as f:
            f.write(text)
        reference = lp_solve("model.lp", work)
        results = {"lp_solve": reference}
        maximise = re.match(r"\s*(/\*.*?\*/\s*)*max\s*:\s*[^;\s]", text, re.S) is not None
        for fmt, suffix, form in (("lp", "cplex.lp", "--lp"), ("freemps", "mps", "--freemps"),
                                  ("mps", "fixed.mps", "--mps")):
            if formats is not None and fmt not in formats:
                continue
            target = "model." + suffix
            proc = export(binary, ["--to", fmt], work, out=target)
            label = {"lp": "LP", "freemps": "MPS", "mps": "fixed MPS"}[fmt]
            if fmt == "mps" and formats is None and (
                    maximise or proc.returncode == 1 and "8 characters" in proc.stderr):
                continue  # fixed MPS where the names fit: solved, but not in the table
            if fmt == "freemps" and maximise:
                if proc.returncode != 1 or proc.stderr != MAX_IN_MPS or os.path.exists(
                        os.path.join(work, target)):
                    faults.append(f"{name}: a max objective in MPS is not refused as it should be: "
                                  f"status {proc.returncode}, {proc.stderr!r}")
                results[f"glpsol {label}"] = results[f"CBC {label}"] = ("refused (max)", None, {}, None)
                continue
            if proc.returncode != 0:
                faults.append(f"{name}: tarnflux-export --to {fmt} ends with status "
                              f"{proc.returncode}: {proc.stderr.strip()}")
                continue
            results[f"glpsol {label}"] = glpsol(target, form, work)
            results[f"CBC {label}"] = cbc(target, work)
    row = [name]
    for path in ("lp_solve", "glpsol LP", "CBC LP", "glpsol MPS", "CBC MPS", "glpsol fixed MPS",
                 "CBC fixed MPS"):
        if "fixed" in path and path not in results:
            continue
        if formats is not None and path not in results:
            row.append("-")
            continue
        status, optimum, values, rows = results.get(path, ("missing", None, {}, None))
        if "fixed" not in path:
            row.append(f"{optimum:g}" if status == "optimal" else status)
        if status == "refused (max)" or path == "lp_solve":
            continue
        if status != reference[0]:
            faults.append(f"{name}: {path} finds {status}, lp_solve {reference[0]}")
            continue
        if status != "optimal":
            continue
        if not close(optimum, reference[1]):
            faults.append(f"{name}: {path} finds the optimum {optimum}, lp_solve {reference[1]}")
        if unique:
            for column, value in reference[2].items():
                if not close(values.get(column, 0.0), value):
                    faults.append(f"{name}: {path} gives {column} = {values.get(column, 0.0)}, "
                                  f"lp_solve {value}")
            extra = [c for c in values if c not in reference[2] and not c.startswith("~")]
            if extra:
                faults.append(f"{name}: {path} has columns that lp_solve has not: {extra}")
        if rows is not None and reference[3] is not None and rows != reference[3]:
            faults.append(f"{name}: {path} names the rows {rows}, lp_solve {reference[3]}")
    table.append(row)


def check_refusals(binary, faults):
    for name, text, args, message in REFUSALS:
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "in.lp"), "w", encoding="utf-8") as f:
                f.write(text)
            kept = os.path.join(work, "kept.out")
            with open(kept, "w", encoding="utf-8") as f:
                f.write("as it was\n")
            before = os.stat(kept).st_mtime_ns
            for out in ("kept.out", "new.out", None):
                proc = export(binary, args, work, model="in.lp", out=out)
                where = f"{name} ({out or 'standard output'})"
                if proc.returncode != 1:
                    faults.append(f"{where}: status {proc.returncode}, not 1")
                if proc.stderr != message:
                    faults.append(f"{where}: standard error {proc.stderr!r}, not {message!r}")
                if proc.stdout:
                    faults.append(f"{where}: writes {proc.stdout!r} to standard output")
            if open(kept, encoding="utf-8").read() != "as it was\n" or os.stat(kept).st_mtime_ns != before:
                faults.append(f"{name}: the named output is not left as it was")
            left = sorted(set(os.listdir(work)) - {"in.lp", "kept.out"})
            if left:
                faults.append(f"{name}: leaves {left} behind")


def check_streams(binary, faults):
    """Standard input to standard output, and '-' for standard input."""
    text = "max: 5x + 4y;\nc1: 6x + 4y <= 24;\nint x, y;\n"
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "m.lp"), "w", encoding="utf-8") as f:
            f.write(text)
        named = export(binary, [], work, model="m.lp", out="m.cplex.lp")
        for args in ([], ["-"], ["--to", "lp", "-"]):
            piped = run([binary, *args], work, stdin=text)
            shown = open(os.path.join(work, "m.cplex.lp"), encoding="utf-8").read()
            if named.returncode or piped.returncode or piped.stdout != shown or piped.stderr:
                faults.append(f"tarnflux-export {' '.join(args)} < m.lp does not write to standard "
                              f"output what it writes to a named file: {piped.stderr!r}")
        # A link stays a link: the file it names is replaced.
        os.symlink("m.cplex.lp", os.path.join(work, "link.lp"))
        shown = open(os.path.join(work, "m.cplex.lp"), encoding="utf-8").read()
        with open(os.path.join(work, "m.cplex.lp"), "w", encoding="utf-8") as f:
            f.write("before\n")
        linked = export(binary, [], work, model="m.lp", out="link.lp")
        if (linked.returncode or not os.path.islink(os.path.join(work, "link.lp"))
                or open(os.path.join(work, "m.cplex.lp"), encoding="utf-8").read() != shown):
            faults.append(f"an output through a link: status {linked.returncode}, {linked.stderr!r}; "
                          "the link is not kept or its file not written")
        # A link to no file yet: the link stays, and its file is made.
        os.symlink("made.lp", os.path.join(work, "dangling.lp"))
        made = export(binary, [], work, model="m.lp", out="dangling.lp")
        if (made.returncode or not os.path.islink(os.path.join(work, "dangling.lp"))
                or not os.path.exists(os.path.join(work, "made.lp"))
                or open(os.path.join(work, "made.lp"), encoding="utf-8").read() != shown):
            faults.append(f"an output through a link to no file: status {made.returncode}, "
                          f"{made.stderr!r}; the link is not kept or its file not made")
        # A replaced file keeps its mode; a new one has the umask's.
        os.chmod(os.path.join(work, "m.cplex.lp"), 0o640)
        for out, mode in (("m.cplex.lp", 0o640), ("new.lp", 0o604)):
            proc = subprocess.run([binary, "m.lp", out], cwd=work, capture_output=True,
                                  preexec_fn=lambda: os.umask(0o073), timeout=60)
            got = os.stat(os.path.join(work, out)).st_mode & 0o7777
            if proc.returncode or got != mode:
                faults.append(f"the output {out}: status {proc.returncode}, mode {got:o}, "
                              f"not {mode:o}")
        # Standard output's temporary file is made in TMPDIR.
        absent = os.path.join(work, "absent")
        proc = subprocess.run([binary, "m.lp"], cwd=work, capture_output=True, text=True,
                              env=dict(os.environ, TMPDIR=absent), timeout=60)
        message = (f"tarnflux-export: cannot write a temporary file in {absent}/"
                   "tarnflux-export-XXXXXX: No such file or directory\n")
        if (proc.returncode, proc.stdout, proc.stderr) != (1, "", message):
            faults.append(f"TMPDIR a missing folder: status {proc.returncode}, {proc.stdout!r}, "
                          f"{proc.stderr!r}; not 1, '', {message!r}")
        # A device is written into, never replaced (reached through a link
        # in the work folder, so that a fault replaces only the link).
        if os.path.exists("/dev/full"):
            os.symlink("/dev/full", os.path.join(work, "full.out"))
            full = export(binary, [], work, model="m.lp", out="full.out")
            if (full.returncode != 1 or not os.path.islink(os.path.join(work, "full.out"))
                    or full.stderr != "tarnflux-export: cannot write full.out: No space left on device\n"):
                faults.append(f"an output to /dev/full: status {full.returncode}, {full.stderr!r}")
        bad = run([binary], work, stdin="max: 3x;\nc1: x <= ;\n")
        if bad.returncode != 1 or not bad.stderr.startswith("tarnflux-export: standard input: "):
            faults.append(f"a refused model on standard input: status {bad.returncode}, "
                          f"{bad.stderr!r}")


def check_cut_short(binary, faults):
    """A write that fails part way (a file-size limit, a pipe closed early)
    leaves a named output as it was and no temporary file anywhere."""
    terms = " + ".join(f"x{k}" for k in range(20000))
    text = f"min: {terms};\nc1: {terms} >= 1;\n"
    limit = 16384
    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, TMPDIR=tmp)
        with open(os.path.join(work, "m.lp"), "w", encoding="utf-8") as f:
            f.write(text)
        for fmt in ("lp", "freemps", "mps"):
            full = run([binary, "--to", fmt, "m.lp"], work)
            if full.returncode or len(full.stdout) <= limit:
                faults.append(f"--to {fmt}: the model must write more than {limit} bytes")
            with open(os.path.join(work, "kept.out"), "w", encoding="utf-8") as f:
                f.write("as it was\n")
            for out in ("kept.out", "new.out", None):
                where = f"--to {fmt} under a file-size limit ({out or 'standard output'})"
                with open(os.path.join(work, "stdout.out"), "wb") as stdout_file:
                    proc = subprocess.run([binary, "--to", fmt, "m.lp"] + ([out] if out else []),
                                          cwd=work, env=env, stdout=stdout_file,
                                          stderr=subprocess.PIPE, text=True,
                                          preexec_fn=small_files, timeout=120)
                message = f"tarnflux-export: cannot write {out or 'standard output'}\n"
                if proc.returncode != 1 or proc.stderr != message:
                    faults.append(f"{where}: status {proc.returncode}, {proc.stderr!r}; "
                                  f"not 1, {message!r}")
            if open(os.path.join(work, "kept.out"), encoding="utf-8").read() != "as it was\n":
                faults.append(f"--to {fmt} under a file-size limit: the named output is changed")
            left = sorted(set(os.listdir(work)) - {"m.lp", "kept.out", "stdout.out"})
            if left or os.listdir(tmp):
                faults.append(f"--to {fmt} under a file-size limit leaves {left + os.listdir(tmp)}")
            # A pipe closed early ends the run, as for any filter, but leaves
            # no temporary file (the output is more than a pipe holds).
            writer = subprocess.Popen([binary, "--to", fmt, "m.lp"], cwd=work, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            head = subprocess.run(["head", "-c", "10"], stdin=writer.stdout,
                                  capture_output=True, timeout=120).stdout
            writer.stdout.close()
            writer.stderr.close()
            status = writer.wait(timeout=120)
            if status != -signal.SIGPIPE or head != full.stdout[:10].encode() or os.listdir(tmp):
                faults.append(f"--to {fmt} into a pipe closed early: status {status}, "
                              f"{head!r}, leaves {os.listdir(tmp)}")


# arguments, status, the whole standard output (None: the usage text), the
# whole standard error; run beside m.lp, a model that every format carries.
COMMAND_LINES = [
    (["--help"], 0, None, ""),
    (["-h", "m.lp"], 0, None, ""),
    (["--version"], 0, "tarnflux-export version 1.0\n", ""),
    (["m.lp", "--to"], 1, "", "tarnflux-export: --to needs a format: lp, mps or freemps\n"),
    (["--to", "cplex", "m.lp"], 1, "",
     "tarnflux-export: unknown format 'cplex' after --to: lp, mps or freemps\n"),
    (["-q", "m.lp"], 1, "",
     "tarnflux-export: unknown option '-q'; tarnflux-export --help tells the options\n"),
    (["m.lp", "a.lp", "b.lp"], 1, "",
     "tarnflux-export: too many file names: 'b.lp'; the input and the output are all\n"),
    (["absent.lp"], 1, "", "tarnflux-export: cannot read absent.lp: No such file or directory\n"),
    (["m.lp", "./m.lp"], 1, "",
     "tarnflux-export: ./m.lp: output file is the input file; name another\n"),
    (["m.lp", "absent/out.lp"], 1, "",
     "tarnflux-export: cannot write absent/out.lp: No such file or directory\n"),
]


def check_command_lines(binary, faults):
    usage = None
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "m.lp"), "w", encoding="utf-8") as f:
            f.write("min: x;\nc1: x >= 1;\n")
        for args, status, out, err in COMMAND_LINES:
            proc = run([binary, *args], work)
            if out is None:
                usage = usage or proc.stdout
                out = usage if usage.startswith("tarnflux-export version 1.0\nUsage:\n") else "usage"
            if (proc.returncode, proc.stdout, proc.stderr) != (status, out, err):
                faults.append(f"tarnflux-export {' '.join(args)}: status {proc.returncode}, "
                              f"{proc.stdout!r}, {proc.stderr!r}; not {status}, {out!r}, {err!r}")
        if sorted(os.listdir(work)) != ["m.lp"]:
            faults.append(f"the command lines leave {sorted(os.listdir(work))}")
        if os.path.exists("/dev/full"):
            for args in (["--help"], ["--version"]):
                with open("/dev/full", "w") as full:
                    status = subprocess.run([binary, *args], stdout=full, timeout=60).returncode
                if status != 1:
                    faults.append(f"tarnflux-export {args[0]} > /dev/full: status {status}, not 1")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--export", default="")
    parser.add_argument("examples")
    args = parser.parse_args()
    status = missing_status(args.export)
    if status is not None:
        return status
    binary = os.path.abspath(args.export)
    faults, table = [], []
    models = [(os.path.basename(p)[:-3], open(p, encoding="utf-8").read(), False)
              for p in sorted(glob.glob(os.path.join(args.examples, "*.lp")))]
    for name, text, unique in models + MODELS:
        solve_all(binary, name, text, unique, faults, table)
    for name, text, unique, formats in PARTLY_CARRIED:
        solve_all(binary, name, text, unique, faults, table, formats)
    check_refusals(binary, faults)
    check_streams(binary, faults)
    check_cut_short(binary, faults)
    check_command_lines(binary, faults)
    print("| model | lp_solve | glpsol LP | CBC LP | glpsol MPS | CBC MPS |")
    print("|---|---|---|---|---|---|")
    for row in table:
        print("| " + " | ".join(row) + " |")
    print("\n".join(faults) if faults else "every path agrees with lp_solve")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
