#!/usr/bin/env python3
"""Runs end-to-end cases of tarnflux and compares every byte.

    run_case.py --bin build/tarnflux CASE...

A case is a text file of sections; each section starts with a line
"--- KIND [NAME] [OPTION...]" and holds the lines up to the next one.
Lines before the first section are comments.

  --- argv0            the first command-line word (default: tarnflux)
  --- args             the arguments, one per line
  --- file NAME        a file placed in the fresh working directory
  --- link NAME        a symbolic link NAME to the path given as the text
  --- stdin            standard input (default: empty)
  --- status           the expected exit status (default: 0)
  --- stdout           the expected standard output (default: empty)
  --- stderr           the expected standard error (default: empty)
  --- after NAME       a file that must exist afterwards, with these bytes
  --- absent NAME      a file that must not exist afterwards

Sections of the same kind (and NAME) are joined in order, so that a long
text can be built from repeated pieces.

Options:
  noeol       drop the line break that ends the section's text
  escaped     decode \\r, \\t, \\n, \\0, \\xHH and \\\\ in the text
  repeat=N    the text N times over
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

def decode_escapes(data):
    def one(m):
        s = m.group(1)
        if s.startswith(b"x"):
            return bytes([int(s[1:], 16)])
        return {b"r": b"\r", b"t": b"\t", b"n": b"\n", b"0": b"\0", b"\\": b"\\"}[s]
    return re.sub(rb"\\(x[0-9a-fA-F]{2}|[rtn0\\])", one, data)

def parse(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    if data.endswith(b"\n"):
        lines.pop()
    sections = []
    for line in lines:
        if line.startswith(b"--- "):
            sections.append((line[4:].decode().split(), []))
        elif sections:
            sections[-1][1].append(line)
    case = {"argv0": "tarnflux", "args": [], "files": {}, "links": {}, "stdin": b"", "status": 0,
            "stdout": b"", "stderr": b"", "after": {}, "absent": []}
    for words, body in sections:
        kind, rest = words[0], words[1:]
        options = [w for w in rest if w in ("noeol", "escaped") or w.startswith("repeat=")]
        names = [w for w in rest if w not in options]
        text = b"".join(l + b"\n" for l in body)
        if "noeol" in options and text.endswith(b"\n"):
            text = text[:-1]
        if "escaped" in options:
            text = decode_escapes(text)
        for o in options:
            if o.startswith("repeat="):
                text = text * int(o[len("repeat="):])
        if kind == "argv0":
            case["argv0"] = text.decode().rstrip("\n")
        elif kind == "args":
            case["args"] = [l.decode() for l in body]
        elif kind == "file":
            case["files"][names[0]] = case["files"].get(names[0], b"") + text
        elif kind == "link":
            case["links"][names[0]] = text.decode().strip()
        elif kind in ("stdin", "stdout", "stderr"):
            case[kind] += text
        elif kind == "status":
            case["status"] = int(text.decode().strip())
        elif kind == "after":
            case["after"][names[0]] = case["after"].get(names[0], b"") + text
        elif kind == "absent":
            case["absent"].append(names[0])
        else:
            raise ValueError(f"{path}: unknown section '{kind}'")
    return case

def show(label, want, got):
    print(f"  {label} differs")
    print(f"    expected: {want!r}"[:2000])
    print(f"    actual:   {got!r}"[:2000])

def run_case(binary, path):
    case = parse(path)
    with tempfile.TemporaryDirectory(prefix="tarnflux-e2e-") as work:
        for name, text in case["files"].items():
            target = os.path.join(work, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(text)
        for name, path in case["links"].items():
            os.symlink(path, os.path.join(work, name))
        proc = subprocess.run([case["argv0"]] + case["args"], executable=binary, cwd=work,
                              input=case["stdin"], capture_output=True, timeout=120)
        ok = True
        if proc.returncode != case["status"]:
            print(f"  status: expected {case['status']}, got {proc.returncode}")
            ok = False
        for label in ("stdout", "stderr"):
            got = getattr(proc, label)
            if got != case[label]:
                show(label, case[label], got)
                ok = False
        for name, want in case["after"].items():
            target = os.path.join(work, name)
            if not os.path.exists(target):
                print(f"  file {name}: missing")
                ok = False
                continue
            with open(target, "rb") as f:
                got = f.read()
            if got != want:
                show(f"file {name}", want, got)
                ok = False
        for name in case["absent"]:
            if os.path.exists(os.path.join(work, name)):
                print(f"  file {name}: should not exist")
                ok = False
    return ok

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    binary = os.path.abspath(args.bin)
    failed = 0
    for path in args.cases:
        if not run_case(binary, path):
            print(f"FAIL {path}")
            failed += 1
    print(f"{len(args.cases) - failed} passed, {failed} failed")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
