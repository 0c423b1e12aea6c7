#!/usr/bin/env python3
"""Fails when an include of src/ points up the flow, or two concepts use
each other.

    check_includes.py [SRC]

The folders of src/ are layers, from the bottom up: base, tables, expr,
input, data, symbols, output, driver. A file may include files of its own
folder and of the folders below it, never above. Within the sources, a
concept (a header and its source, `x.h` and `x.cc`) may use another, or be
used by it, but not both: no two concepts include each other, and no
longer circle of includes runs through them either.
"""
import os
import re
import sys

LAYERS = ["base", "tables", "expr", "input", "data", "symbols", "output", "driver", "check"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    src = os.path.normpath(src)
    faults = []
    uses = {}  # concept -> concepts it includes
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LAYERS:
            faults.append(f"{folder}/: a folder that is no layer")
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cc")):
                continue
            concept = f"{folder}/{os.path.splitext(name)[0]}"
            with open(os.path.join(path, name), encoding="utf-8") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                top = target.split("/")[0]
                if top not in LAYERS:
                    faults.append(f"{folder}/{name}: includes {target}, which is in no layer")
                    continue
                if LAYERS.index(top) > LAYERS.index(folder):
                    faults.append(f"{folder}/{name}: includes {target}, above its own layer")
                other = os.path.splitext(target)[0]
                if other != concept:
                    uses.setdefault(concept, set()).add(other)
    # A circle among concepts: depth-first search for a path back.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(uses.get(node, ())):
            if state.get(nxt) == "open":
                circle = trail[trail.index(nxt):] + [nxt]
                faults.append("concepts that use each other: " + " -> ".join(circle))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(uses):
        if node not in state:
            visit(node, [node])
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_includes.py: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print("includes point down the flow; no concepts use each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
