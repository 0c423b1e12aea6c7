#!/usr/bin/env python3
"""Loads the Vim syntax file in a headless vim and checks the highlight
groups it gives at the positions that expected.txt names.

    check_vim.py SOURCE_DIR

vim runs with no vimrc (`vim -Nu NONE -es`), with editors/vim first in its
runtime path, so that the ftdetect file must give .ixm files the filetype
ixm. Skips (status 77) when there is no vim with syntax highlighting,
unless TARNFLUX_NO_SKIP is set.
"""
import os
import subprocess
import sys
import tempfile

SKIP = 77
GROUPS = {
    "section": {"ixmSection"},
    "keyword": {"ixmKeyword"},
    "comment": {"ixmComment", "ixmCommentLine"},
    "number": {"ixmNumber"},
    "continuation": {"ixmContinuation"},
    "relation": {"ixmRelation"},
}
KNOWN = set().union(*GROUPS.values())


def vim_string(text):
    return "'" + text.replace("'", "''") + "'"


def expectations(root):
    """(file, line, column, text, kind) for every check of expected.txt;
    the column is 1-based."""
    checks = []
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected.txt")) as f:
        for entry in f:
            if not entry.strip() or entry.startswith("#"):
                continue
            file, line, text, kind, *nth = entry.split()
            with open(os.path.join(root, file), encoding="utf-8") as model:
                source = model.read().split("\n")[int(line) - 1]
            at = -1
            for _ in range(int(nth[0]) if nth else 1):
                at = source.find(text, at + 1)
            checks.append((file, int(line), at + 1, text, kind))
    return checks


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    try:
        version = subprocess.run(["vim", "--version"], capture_output=True, text=True).stdout
    except OSError:
        version = ""
    if "+syntax" not in version:
        print("skipped: no vim with syntax highlighting (Debian package vim)")
        return SKIP if os.environ.get("TARNFLUX_NO_SKIP") is None else 1

    checks = expectations(root)
    faults = [f"{file}:{line}: no {text} on the line" for file, line, col, text, _ in checks if col == 0]
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "groups")
        script = [
            "set nomore",
            "let &runtimepath = " + vim_string(os.path.join(root, "editors", "vim")) + " . ',' . &runtimepath",
            "filetype on",
            "syntax on",
            "let out = []",
        ]
        current = None
        for file, line, col, text, _ in checks:
            if file != current:
                script += ["edit " + os.path.join(root, file).replace(" ", "\\ "),
                           "call add(out, 'filetype ' . &filetype)"]
                current = file
            cols = ", ".join(str(col + i) for i in range(len(text)))
            script.append(f"call add(out, join(map([{cols}], 'synIDattr(synID({line}, v:val, 1), \"name\")'), ' '))")
        script += [f"call writefile(out, {vim_string(out)})", "qall!"]
        with open(os.path.join(work, "check.vim"), "w") as f:
            f.write("\n".join(script) + "\n")
        proc = subprocess.run(["vim", "-Nu", "NONE", "-i", "NONE", "-es", "-S",
                               os.path.join(work, "check.vim")],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        if not os.path.exists(out):
            print(f"vim ended with status {proc.returncode} and wrote nothing:\n{proc.stdout}{proc.stderr}")
            return 1
        with open(out) as f:
            results = f.read().split("\n")

    current = None
    for file, line, col, text, kind in checks:
        if file != current:
            filetype = results.pop(0)
            if filetype != "filetype ixm":
                faults.append(f"{file}: vim gives it '{filetype}', not 'filetype ixm'")
            current = file
        groups = results.pop(0).split(" ")
        good = (all(g in GROUPS[kind] for g in groups) if kind != "none"
                else not any(g in KNOWN for g in groups))
        if not good and col:
            faults.append(f"{file}:{line}:{col}: {text} is {' '.join(g or '-' for g in groups)}, expected {kind}")
    print("\n".join(faults) if faults else f"vim: {len(checks)} positions as expected")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
