#!/usr/bin/env python3
"""Runs the program as a process under conditions that a case file cannot
set up, and compares every byte: standard input a terminal, a limit on the
size of files, a small address space, a pipe closed early.

    check_process.py --bin build/tarnflux [--sanitized]

With --sanitized the address-space cases are left out: a sanitizer build
reserves far more address space than any such limit allows.
"""
import argparse
import os
import pty
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

SUM_MODEL = b"var: x[1:20000]\nmax: Sum([i = 1:20000]; x[i]);\n"
VALUE_MODEL = b"const: a\nb\nvar: x\nmax: a x + b x;\n"
HINT = (b"tarnflux: waiting for the values of the constants on standard input, one a line "
        b"(Ctrl-D ends the input)\n")
USAGE_START = b"tarnflux version 1.0\nUsage:\n"


def limited(kind, size):
    return lambda: resource.setrlimit(kind, (size, size))


def run(binary, args, folder, stdin=b"", limit=None, timeout=60):
    try:
        p = subprocess.run([binary] + args, input=stdin, capture_output=True, cwd=folder,
                           preexec_fn=limit, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""
    return p.returncode, p.stdout, p.stderr


def at_terminal(binary, args, folder, replies, watch="stderr"):
    """Runs with standard input a terminal; types each reply once the text
    before it has come on the watched stream, standard error or standard
    output (None: types at once), then ends the input with Ctrl-D. Returns
    status, stdout, stderr."""
    master, slave = os.openpty()
    p = subprocess.Popen([binary] + args, stdin=slave, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, cwd=folder)
    os.close(slave)
    watched = getattr(p, watch)
    seen = b""
    deadline = time.monotonic() + 10
    for wait_for, reply in replies:
        while wait_for is not None and wait_for not in seen:
            ready, _, _ = select.select([watched], [], [], max(0, deadline - time.monotonic()))
            if not ready:  # never came: what did come is compared
                break
            chunk = os.read(watched.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
        if wait_for is not None and wait_for not in seen:
            break
        os.write(master, reply)
    os.write(master, b"\x04")
    out, err = p.communicate(timeout=30)
    os.close(master)
    if watch == "stderr":
        return p.returncode, out, seen + err
    return p.returncode, seen + out, err


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--sanitized", action="store_true")
    options = parser.parse_args()
    binary = os.path.abspath(options.bin)
    failures = []

    def check(name, got, status, out, err):
        want = (status, out, err)
        for what, g, w in zip(("status", "stdout", "stderr"), got, want):
            matches = w.fullmatch(g) if isinstance(w, re.Pattern) else g == w
            if not matches:
                failures.append(f"{name}: {what} {g!r}, expected {w!r}")

    with tempfile.TemporaryDirectory() as folder:
        def put(name, data):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        put("sum.ixm", SUM_MODEL)
        put("values.ixm", VALUE_MODEL)
        put("two.ixm", b"var: x\nmax: x;\n")
        full_lp = run(binary, ["sum.ixm"], folder)[1]
        assert len(full_lp) > 16384, "the model must write more than the limit below"

        # At a terminal, one line tells why the run waits, once, before the
        # first value; the values then come as typed.
        check("terminal hint",
              at_terminal(binary, ["values.ixm"], folder, [(HINT, b"5\n"), (None, b"7\n")]),
              0, b"max: 5.000000x+\n7.000000x;\n", HINT)
        # The same values from a pipe: not a byte more.
        check("pipe, no hint", run(binary, ["values.ixm"], folder, b"5\n7\n"),
              0, b"max: 5.000000x+\n7.000000x;\n", b"")
        # Prompts ask for themselves; the hint is for the plain reading only.
        put("prompt.ixm", b"input: ?\n" + VALUE_MODEL)
        check("terminal prompt, no hint",
              at_terminal(binary, ["prompt.ixm"], folder, [(None, b"6\n7\n")]),
              0, b"a ? b ? max: 6.000000x+\n7.000000x;\n", b"")

        # Each reply is taken as soon as its line is typed: nothing is read
        # ahead at the start, where a byte order mark might stand.
        check("terminal prompt, each reply at once",
              at_terminal(binary, ["prompt.ixm"], folder, [(b"a ? ", b"6\n"), (b"b ? ", b"7\n")],
                          watch="stdout"),
              0, b"a ? b ? max: 6.000000x+\n7.000000x;\n", b"")

        # A closed standard input is a read error at its first byte, for the
        # model and for the values alike.
        def closed_stdin():
            os.close(0)
        for args in ([], ["values.ixm"]):
            p = subprocess.run([binary] + args, stdin=subprocess.DEVNULL, capture_output=True,
                               cwd=folder, preexec_fn=closed_stdin, timeout=60)
            check(f"closed standard input {args}", (p.returncode, p.stdout, p.stderr),
                  1, b"", b"tarnflux: (null): read error\n")

        # A file that grows past the size limit is a write error, as on a
        # full disk, not a death by signal.
        fsize = limited(resource.RLIMIT_FSIZE, 16384)
        check("file size limit, lp model file",
              run(binary, ["sum.ixm", "out.lp"], folder, limit=fsize),
              1, b"", b"tarnflux: out.lp: write error\n")
        # The limit reached early in an endless model ends the run there.
        put("endless.ixm", b"var: x\nmax: Sum([k = 1:2000000000]; x);\n")
        check("file size limit, endless model",
              run(binary, ["endless.ixm", "out.lp"], folder, limit=fsize, timeout=20),
              1, b"", b"tarnflux: out.lp: write error\n")
        with open(os.path.join(folder, "stdout.lp"), "wb") as stdout_file:
            p = subprocess.run([binary, "sum.ixm"], stdout=stdout_file, stderr=subprocess.PIPE,
                               cwd=folder, preexec_fn=fsize, timeout=60)
        check("file size limit, standard output", (p.returncode, b"", p.stderr),
              1, b"", b"tarnflux: (null): write error\n")

        # A pipe closed early ends the run quietly, as for any filter.
        writer = subprocess.Popen([binary, "sum.ixm"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, cwd=folder)
        head = subprocess.run(["head", "-c", "10"], stdin=writer.stdout, capture_output=True,
                              timeout=60).stdout
        writer.stdout.close()
        err = writer.stderr.read()
        p = subprocess.CompletedProcess(writer.args, writer.wait(timeout=60), None, err)
        check("closed pipe", (p.returncode, head, p.stderr), -signal.SIGPIPE, full_lp[:10], b"")

        # In a small address space the flags and the command line's file
        # errors still work; only the translation needs its large stack.
        if not options.sanitized:
            small = limited(resource.RLIMIT_AS, 60 << 20)
            check("small address space, -v", run(binary, ["-v"], folder, limit=small),
                  0, b"Version 1.0\n", b"")
            check("small address space, --help",
                  run(binary, ["--help"], folder, limit=small),
                  0, re.compile(re.escape(USAGE_START) + rb".*", re.S), b"")
            check("small address space, missing file",
                  run(binary, ["missing.ixm"], folder, limit=small),
                  1, b"", b"tarnflux: missing.ixm: file not found\n")
            # The stack that could not be made gives its size, which the
            # heap's own exhaustion cannot.
            check("small address space, translation",
                  run(binary, ["two.ixm"], folder, limit=small),
                  1, b"", re.compile(rb"Out of memory \([1-9][0-9]*\)\n"))
            # Nothing translated: the lp model file of an earlier run is kept.
            put("kept.lp", b"max: +x;\n")
            check("small address space, lp model file kept",
                  run(binary, ["two.ixm", "kept.lp"], folder, limit=small)[:2]
                  + (open(os.path.join(folder, "kept.lp"), "rb").read(),),
                  1, b"", b"max: +x;\n")

    for f in failures:
        print(f)
    print(f"check_process: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
