#!/usr/bin/env python3
r"""Runs the examples shown in the documents and compares every byte.

    check_docs.py --bin build/tarnflux README.md docs/language.md docs/tarnflux.1

An example begins with the HTML comment `<!-- example -->` (or
`<!-- example: status=1 -->` when the run must end with status 1) and takes
in the fenced code blocks that follow it, up to the next example, the next
heading or `<!-- end -->`. Prose may stand between its blocks. The first
word after the opening fence says what a block is:

    ixm [NAME]      the model, written to NAME (default model.ixm)
    data NAME       a further file placed beside the model (a data file)
    stdin           standard input (default: empty)
    sh              the command line: one line `tarnflux ARGS...`, with an
                    optional `< FILE` at its end for standard input; without
                    it the example runs `tarnflux MODEL`
    lp              the expected standard output (default: empty)
    lp NAME         the expected contents of the file NAME after the run
    stderr          the expected standard error (default: empty)

After the role, `noeol` says that the text has no final line break, and
`escaped` that `\r`, `\t` and `\\` in it stand for a carriage return, a tab
and a backslash. Each example runs in a fresh folder, started with the first
command-line word `tarnflux`.

In a manual page (a file ending in .1) the comment `.\" example` begins an
example and `.\" block ROLE` gives the role of the next .nf/.fi block; the
page's escapes `\-`, `\e`, `\(aq`, `\(dq` and `\&` are read as the
characters they print.

Blocks of any other kind (```text, or ```sh outside an example) are free
illustrations. An ixm, data, stdin, lp or stderr block outside an example is
an error, so that no model in the documents goes unchecked. Links to
headings (`#anchor`, `file.md#anchor`) must find their heading.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROLES = ("ixm", "data", "stdin", "sh", "lp", "stderr")
FENCE = re.compile(r"^(```+)\s*(.*)$")
MARKER = re.compile(r"^<!--\s*example(?::\s*(.*?))?\s*-->\s*$")


class DocError(Exception):
    pass


def decode(text, options):
    data = text.encode()
    if "escaped" in options:
        table = {b"r": b"\r", b"t": b"\t", b"\\": b"\\"}
        data = re.sub(rb"\\([rt\\])", lambda m: table[m.group(1)], data)
    if "noeol" in options and data.endswith(b"\n"):
        data = data[:-1]
    return data


ROFF_ESCAPES = ((r"\-", "-"), (r"\e", "\\"), (r"\(aq", "'"), (r"\(dq", '"'), (r"\&", ""))


def roff_to_markdown(lines):
    r"""Reads a manual page as the Markdown this checker knows, line for
    line: `.\" example` begins an example, `.\" block ROLE...` makes the
    next .nf/.fi block a fenced block of that role, and .SH ends an example."""
    out = []
    role = None
    in_block = False
    for line in lines:
        comment = re.match(r'^\.\\"\s*(example(?::.*)?|block\s+.*)$', line)
        if comment:
            words = comment.group(1)
            if words.startswith("example"):
                out.append(f"<!-- {words} -->")
            else:
                role = words.split(None, 1)[1]
                out.append("")
        elif line.startswith(".SH"):
            out.append("# " + line[3:].strip())
        elif line.startswith(".nf") and role is not None:
            out.append("```" + role)
            in_block = True
        elif line.startswith(".fi") and in_block:
            out.append("```")
            in_block = False
            role = None
        elif in_block:
            for escape, plain in ROFF_ESCAPES:
                line = line.replace(escape, plain)
            out.append(line)
        else:
            out.append("")  # keeps the line numbers of the page
    return out


def parse(path):
    """Gives the examples of a document: (line, options, blocks)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if path.endswith(".1"):
        lines = roff_to_markdown(lines)
    examples = []
    current = None
    i = 0
    while i < len(lines):
        line = lines[i]
        marker = MARKER.match(line.strip())
        if marker:
            options = dict(w.split("=", 1) for w in (marker.group(1) or "").split())
            current = (i + 1, options, [])
            examples.append(current)
        elif line.startswith("#") or line.strip() == "<!-- end -->":
            current = None
        fence = FENCE.match(line)
        if fence:
            words = fence.group(2).split()
            start = i + 1
            body = []
            i += 1
            while i < len(lines) and lines[i].rstrip() != fence.group(1):
                body.append(lines[i])
                i += 1
            if i == len(lines):
                raise DocError(f"{path}:{start}: code block without its closing fence")
            text = "".join(l + "\n" for l in body)
            role = words[0] if words else ""
            if role in ROLES and not (role == "sh" and current is None):
                if current is None:
                    raise DocError(f"{path}:{start}: a ```{role} block outside any example")
                current[2].append((start, role, words[1:], text))
        i += 1
    return examples


def run_example(binary, path, line, options, blocks):
    """Runs one example; gives a list of differences (empty when it passes)."""
    where = f"{path}:{line}"
    files = {}
    stdin = b""
    command = None
    expect_out = b""
    expect_files = {}
    expect_err = b""
    model = None
    for start, role, words, text in blocks:
        flags = [w for w in words if w in ("noeol", "escaped")]
        names = [w for w in words if w not in flags]
        data = decode(text, flags)
        if role == "ixm":
            model = names[0] if names else "model.ixm"
            files[model] = data
        elif role == "data":
            if not names:
                raise DocError(f"{path}:{start}: a data block needs a file name")
            files[names[0]] = data
        elif role == "stdin":
            stdin = data
        elif role == "sh":
            command = text.strip()
        elif role == "lp":
            if names:
                expect_files[names[0]] = data
            else:
                expect_out = data
        elif role == "stderr":
            expect_err = data
    if not any(role in ("lp", "stderr") for _, role, _, _ in blocks):
        raise DocError(f"{where}: an example without an lp or stderr block")
    if command is None:
        if model is None:
            raise DocError(f"{where}: an example without a model or a command line")
        command = "tarnflux " + model
    words = shlex.split(command.removeprefix("$ "))
    if not words or words[0] != "tarnflux":
        raise DocError(f"{where}: the command line must begin with tarnflux")
    if len(words) >= 2 and words[-2] == "<":
        if words[-1] not in files:
            raise DocError(f"{where}: standard input from {words[-1]}, which no block gives")
        stdin = files[words[-1]]
        words = words[:-2]
    status = int(options.get("status", "0"))

    with tempfile.TemporaryDirectory() as folder:
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        proc = subprocess.run(words, executable=os.path.abspath(binary), cwd=folder,
                              input=stdin, capture_output=True, timeout=30)
        got_files = {}
        for name in expect_files:
            target = os.path.join(folder, name)
            got_files[name] = open(target, "rb").read() if os.path.exists(target) else None

    faults = []
    def compare(label, got, want):
        if got != want:
            faults.append(f"{where}: {label} differs\n  expected: {want!r}\n  actual:   {got!r}")
    compare("standard output", proc.stdout, expect_out)
    compare("standard error", proc.stderr, expect_err)
    for name, want in expect_files.items():
        compare(f"file {name}", got_files[name], want)
    if proc.returncode != status:
        faults.append(f"{where}: exit status {proc.returncode}, expected {status}")
    return faults


def slug(heading):
    """The anchor that a Markdown renderer gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
    return {slug(m.group(1)) for m in re.finditer(r"^#+\s+(.*)$", text, flags=re.M)}


def check_links(path):
    """Links to a heading (`#anchor`, `file.md#anchor`) must find it."""
    if not path.endswith(".md"):
        return []
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
    faults = []
    for target in re.findall(r"\]\(([^)\s]*#[^)\s]+)\)", text):
        name, anchor = target.split("#", 1)
        linked = os.path.join(os.path.dirname(path), name) if name else path
        if os.path.exists(linked) and anchor not in anchors(linked):
            faults.append(f"{path}: the link {target} finds no such heading")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    failed = 0
    passed = 0
    for path in args.documents:
        try:
            examples = parse(path)
            if not examples:
                raise DocError(f"{path}: no examples found")
            for fault in check_links(path):
                print(fault)
                failed += 1
            for line, options, blocks in examples:
                faults = run_example(args.bin, path, line, options, blocks)
                if faults:
                    failed += 1
                    print("\n".join(faults))
                else:
                    passed += 1
        except DocError as e:
            print(e)
            failed += 1
    print(f"docs: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
