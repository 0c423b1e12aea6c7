#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what lands there.

    check_install.py --cmake cmake --build-dir build [--export] SOURCE_DIR

Under the prefix: the program and the checker in bin/, with their manual
pages (tarnflux's must name the installed guide), the checker finding nothing
in an installed example; with --export (the build has tarnflux-export), that
program beside them, running, and its manual page; the guide and the
examples in share/doc/tarnflux/, each
example still translating to its lp model when run from there with the
installed program; the editor files, byte for byte those of editors/, in
share/vim/vimfiles/ and share/tarnflux/editors/textmate/; and nothing else.
"""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def files_under(folder):
    found = set()
    for base, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(base, name), folder))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--export", action="store_true")
    parser.add_argument("source")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    faults = []
    with tempfile.TemporaryDirectory() as prefix:
        proc = subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", prefix],
                              capture_output=True, text=True, timeout=120)
        if proc.returncode != 0:
            print(f"cmake --install ends with status {proc.returncode}:\n{proc.stdout}{proc.stderr}")
            return 1
        installed = files_under(prefix)
        docdir = os.path.join("share", "doc", "tarnflux")
        guide = os.path.join(docdir, "language.md")
        expected = {os.path.join("bin", "tarnflux"), os.path.join("share", "man", "man1", "tarnflux.1"),
                    os.path.join("bin", "tarnflux-check"),
                    os.path.join("share", "man", "man1", "tarnflux-check.1"), guide,
                    os.path.join(docdir, "checks.md")}
        checker_page = os.path.join(prefix, "share", "man", "man1", "tarnflux-check.1")
        if os.path.exists(checker_page) and not filecmp.cmp(
                os.path.join(source, "docs", "tarnflux-check.1"), checker_page, shallow=False):
            faults.append("the installed checker's manual page is not docs/tarnflux-check.1")
        if args.export:
            program = os.path.join("bin", "tarnflux-export")
            page = os.path.join("share", "man", "man1", "tarnflux-export.1")
            expected |= {program, page}
            if program in installed:
                version = subprocess.run([os.path.join(prefix, program), "--version"],
                                         capture_output=True, text=True, timeout=60)
                if version.returncode != 0 or not version.stdout.startswith("tarnflux-export version"):
                    faults.append(f"the installed {program} --version: status {version.returncode}, "
                                  f"{version.stdout!r}{version.stderr!r}")
            if page in installed and not filecmp.cmp(os.path.join(source, "docs", "tarnflux-export.1"),
                                                     os.path.join(prefix, page), shallow=False):
                faults.append(f"{page} is not docs/tarnflux-export.1")
        if not filecmp.cmp(os.path.join(source, "docs", "language.md"),
                           os.path.join(prefix, guide), shallow=False):
            faults.append(f"{guide} is not docs/language.md")
        for folder, target in ((os.path.join("editors", "vim"), os.path.join("share", "vim", "vimfiles")),
                               (os.path.join("editors", "textmate"),
                                os.path.join("share", "tarnflux", "editors", "textmate"))):
            for name in sorted(files_under(os.path.join(source, folder))):
                there = os.path.join(target, name)
                expected.add(there)
                if there not in installed:
                    faults.append(f"{folder}/{name} is not installed as {there}")
                elif not filecmp.cmp(os.path.join(source, folder, name),
                                     os.path.join(prefix, there), shallow=False):
                    faults.append(f"{there} differs from {folder}/{name}")

        with open(os.path.join(prefix, "share", "man", "man1", "tarnflux.1"), encoding="utf-8") as f:
            page = f.read()
        if os.path.join(prefix, guide) not in page:
            faults.append(f"the installed manual page does not name {os.path.join(prefix, guide)}")

        # The installed examples are complete: every one still translates
        # to its lp model with the installed program, run in that folder.
        examples = os.path.join(docdir, "examples")
        models = sorted(n for n in os.listdir(os.path.join(source, "examples")) if n.endswith(".ixm"))
        for model in models:
            path = os.path.join(prefix, examples, model)
            if not os.path.exists(path):
                faults.append(f"{os.path.join(examples, model)} is not installed")
                continue
            check = subprocess.run([sys.executable, os.path.join(HERE, "..", "check_example.py"),
                                    "--bin", os.path.join(prefix, "bin", "tarnflux"), path],
                                   capture_output=True, text=True, timeout=120)
            if check.returncode != 0:
                faults.append(f"the installed {model}: {check.stdout.strip()}")
        # The installed checker finds nothing in an installed example.
        checker = os.path.join(prefix, "bin", "tarnflux-check")
        if os.path.exists(checker):
            run = subprocess.run([checker, "knapsack.ixm"], cwd=os.path.join(prefix, examples),
                                 capture_output=True, text=True, timeout=120)
            if run.returncode != 0 or run.stdout or run.stderr:
                faults.append(f"the installed tarnflux-check on knapsack.ixm ends with status "
                              f"{run.returncode}: {run.stdout}{run.stderr}")
        expected |= {f for f in installed if f.startswith(examples + os.sep)}
        for extra in sorted(installed - expected):
            faults.append(f"{extra} is installed, but belongs to nothing that is meant to be")
        for missing in sorted(expected - installed):
            faults.append(f"{missing} is not installed")
        count = len(installed)
    print("\n".join(faults) if faults else f"install: {count} files where they belong")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
