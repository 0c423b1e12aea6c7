#!/usr/bin/env python3
"""Measures the stack that each nested form needs per level, with
bench/stack_use.cc built against the build to measure:

    python3 bench/stack_levels.py --bin build/bench/stack_use [--levels 2000,4000] [--plain]

Each form is translated at two depths, in a model file of its own; the
bytes per level are the difference of the stack used over the difference of
the depths. The forms whose outer range has two values replay their bodies
for the second value, the deepest path of the expander.
"""
import argparse
import os
import subprocess
import sys
import tempfile

# (name, statement head, text around each level, innermost text, tail)
FORMS = [
    ("parentheses", "max: ", ("(", ")"), "2", ";"),
    ("If bodies", "max: ", ("If(1; ", ")"), "x", ";"),
    ("Sum bodies", "max: ", ("Sum([k = 1:1]; ", ")"), "x", ";"),
    ("ForAll bodies", "max: x;\ns.t. ", ("ForAll([k = 1:1]; ", ")"), "x > 0", ";"),
    ("subscripts", "index: i = 1:1\nconst: a[i] = {1}\nmax: ", ("a[", "]"), "1", ";"),
    ("range brackets", "max: Sum([k = 1:", ("(", ")"), "1", "]; x);"),
    ("Sum in Sum of 2", "max: Sum([q = 1:2]; ", ("Sum([k = 1:1]; ", ")"), "x", ");"),
    ("ForAll in ForAll of 2", "max: x;\ns.t. ForAll([q = 1:2]; ",
     ("ForAll([k = 1:1]; ", ")"), "x > 0", ");"),
    ("If in Sum of 2", "max: Sum([q = 1:2]; ", ("If(1; ", ")"), "x", ");"),
    ("two-index Sum in Sum of 2", "max: Sum([q = 1:2, r = 1:1]; ",
     ("Sum([k = 1:1, l = 1:1]; ", ")"), "x", ");"),
    ("parentheses in Sum of 2", "max: Sum([q = 1:2]; ", ("(", ")"), "2", ");"),
    ("range in Sum of 2", "max: Sum([q = 1:2]; Sum([k = 1:", ("(", ")"), "1", "]; x));"),
]


def model(form, levels):
    _, head, (open_text, close_text), inner, tail = form
    text = head + open_text * levels + inner + close_text * levels + tail
    # Continuation marks keep each physical line short.
    pieces = [text[i:i + 1000] for i in range(0, len(text), 1000)]
    return "var: x\n" + "\\\n".join(pieces) + "\n"


def stack_used(binary, plain, path):
    done = subprocess.run([binary] + (["--plain"] if plain else []) + [path],
                          capture_output=True, text=True)
    words = done.stdout.split()
    if done.returncode != 0 or len(words) != 4 or words[1] != "0":
        sys.exit("%s failed on %s: %s%s" % (binary, path, done.stdout, done.stderr[:300]))
    return int(words[3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--levels", default="2000,4000")
    parser.add_argument("--plain", action="store_true", help="every cache off")
    args = parser.parse_args()
    low, high = (int(n) for n in args.levels.split(","))
    folder = tempfile.mkdtemp(prefix="tarnflux-stack-")
    try:
        print("%-28s %12s %12s %10s" % ("form", "at %d" % low, "at %d" % high, "per level"))
        for form in FORMS:
            used = []
            for levels in (low, high):
                path = os.path.join(folder, "m.ixm")
                with open(path, "w") as f:
                    f.write(model(form, levels))
                used.append(stack_used(args.bin, args.plain, path))
            per_level = (used[1] - used[0]) / (high - low)
            print("%-28s %12d %12d %10.0f" % (form[0], used[0], used[1], per_level), flush=True)
    finally:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
