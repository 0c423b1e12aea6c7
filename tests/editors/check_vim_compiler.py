#!/usr/bin/env python3
"""Runs `:compiler tarnflux` and `:make` in a headless vim on models with
pitfalls and checks the quickfix list against what tarnflux-check reports.

    check_vim_compiler.py --bin build/tarnflux-check SOURCE_DIR

The checker is put first on PATH under its own name. Skips (status 77) when
there is no vim, unless TARNFLUX_NO_SKIP is set.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

MODELS = {
    # A finding with its column and one without (a data line).
    "plan.ixm": ("input: plan.dat\nconst: v[1:2]\nindex: i = 1:3\nvar: y[i]\nvar: x\n"
                 "max: x - Sum([i]; y[i]);\n", {"plan.dat": "0,5\n2\n"}),
    # tarnflux's own error and the note that explains it.
    "minus.ixm": ("const: low = -5\nvar: x\nmax: x;\n", {}),
}

EXPECTED = {
    "plan.ixm": [("plan.dat", 1, 2, "w", "data-extra-text"),
                 ("plan.ixm", 6, 10, "w", "sign-before-sum")],
    "minus.ixm": [("minus.ixm", 1, 0, "", "cannot evaluate symbol"),
                  ("minus.ixm", 1, 14, "n", "no-unary-minus")],
}


def vim_string(text):
    return "'" + text.replace("'", "''") + "'"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("root")
    args = parser.parse_args()
    if shutil.which("vim") is None:
        print("skipped: vim is not installed (Debian package vim)")
        return SKIP if os.environ.get("TARNFLUX_NO_SKIP") is None else 1
    faults = []
    with tempfile.TemporaryDirectory() as work:
        tools = os.path.join(work, ".bin")
        os.mkdir(tools)
        os.symlink(os.path.abspath(args.bin), os.path.join(tools, "tarnflux-check"))
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
        for model, (text, data) in MODELS.items():
            for name, body in [(model, text)] + list(data.items()):
                with open(os.path.join(work, name), "w") as f:
                    f.write(body)
            out = os.path.join(work, model + ".qf")
            script = [
                "set nomore",
                "let &runtimepath = " + vim_string(os.path.join(os.path.abspath(args.root), "editors", "vim")) +
                " . ',' . &runtimepath",
                "edit " + model,
                "compiler tarnflux",
                "silent make",
                "call writefile(map(getqflist(), 'json_encode({\"file\": bufname(v:val.bufnr), "
                "\"lnum\": v:val.lnum, \"col\": v:val.col, \"type\": v:val.type, "
                "\"text\": v:val.text, \"valid\": v:val.valid})'), " + vim_string(out) + ")",
                "qall!",
            ]
            with open(os.path.join(work, "make.vim"), "w") as f:
                f.write("\n".join(script) + "\n")
            proc = subprocess.run(["vim", "-Nu", "NONE", "-i", "NONE", "-es", "-S", "make.vim"],
                                  cwd=work, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=60)
            if not os.path.exists(out):
                faults.append(f"{model}: vim ended with status {proc.returncode} and wrote "
                              f"nothing:\n{proc.stdout}{proc.stderr}")
                continue
            with open(out) as f:
                entries = [json.loads(line) for line in f if line.strip()]
            got = [(e["file"], e["lnum"], e["col"], e["type"], e["text"])
                   for e in entries if e["valid"]]
            want = EXPECTED[model]
            if len(got) != len(want):
                faults.append(f"{model}: quickfix list {got}, expected {want}")
                continue
            for g, w in zip(got, want):
                if g[:4] != w[:4] or w[4] not in g[4]:
                    faults.append(f"{model}: quickfix entry {g}, expected {w}")
    print("\n".join(faults) if faults else "vim: :make fills the quickfix list as expected")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
