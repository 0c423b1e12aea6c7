#!/usr/bin/env python3
"""Runs tarnflux-check over every model that the project ships or tests and
that translates: the bundled examples, the examples of the documents and the
end-to-end cases that end with status 0. The reports that the page of checks
shows must be what the checker writes for its examples.

    check_corpus.py --bin build/tarnflux-check SOURCE_ROOT [--list]

A correct model must give no finding and status 0. The models that show a
pitfall on purpose (the guide's Pitfalls section, cases that pin such a
translation) are listed in EXPECTED with the codes they must give, and must
give exactly those. --list prints what every model gives instead.
"""
import argparse
import glob
import json
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "docs"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import check_docs  # noqa: E402
import run_case  # noqa: E402

# Models that show a pitfall on purpose: the codes each must give.
EXPECTED = {
    # The guide shows what the translation does with these.
    "docs/language.md#sections/1": ["passed-over"],
    "docs/language.md#expressions/1": ["division-chain", "number-cut"],  # a debug: listing
    "docs/language.md#errors-in-statements/1": ["keyword-look-alike", "passed-over"],
    "docs/language.md#constants-and-variables/1": ["near-name"],
    "docs/language.md#subscripted-names/1": ["missing-entry", "rounded-index"],
    "docs/language.md#a-sign-or-factor-before-a-sum/1": ["sign-before-sum"],
    "docs/language.md#conditions-are-rounded/1": ["rounded-condition"],
    "docs/language.md#coefficients-after-variables/1": ["coefficient-after"],
    "docs/language.md#a-row-with-one-variable-is-a-bound/1": ["row-is-bound"],
    "docs/language.md#int-statements-come-last/1": ["int-before-rows"],
    "docs/language.md#six-decimals/1": ["lost-digits"],
    "docs/language.md#the-grouping-of-a-leading-run-of--and-/1": ["division-chain"],
    "docs/language.md#objectives-over-several-lines/1": ["objective-split"],
    "docs/language.md#a-keyword-needs-a-blank-after-it/1": ["keyword-glued"],
    # The page of checks shows each code on a model with its pitfall.
    "docs/checks.md#sign-before-sum/1": ["sign-before-sum"],
    "docs/checks.md#division-chain/1": ["division-chain"],
    "docs/checks.md#number-cut/1": ["number-cut"],
    "docs/checks.md#rounded-index/1": ["rounded-index"],
    "docs/checks.md#rounded-condition/1": ["rounded-condition"],
    "docs/checks.md#glued-items/1": ["glued-items"],
    "docs/checks.md#replaced-operator/1": ["replaced-operator"],
    "docs/checks.md#lost-digits/1": ["lost-digits"],
    "docs/checks.md#brace-too-few/1": ["brace-too-few"],
    "docs/checks.md#brace-too-many/1": ["brace-too-many"],
    "docs/checks.md#missing-entry/1": ["missing-entry"],
    "docs/checks.md#missing-subscripts/1": ["glued-items", "missing-subscripts"],
    "docs/checks.md#near-name/1": ["near-name"],
    "docs/checks.md#passed-over/1": ["passed-over"],
    "docs/checks.md#keyword-look-alike/1": ["glued-items", "keyword-look-alike", "objective-split", "relation-in-objective"],
    "docs/checks.md#keyword-glued/1": ["keyword-glued"],
    "docs/checks.md#relation-in-objective/1": ["objective-split", "relation-in-objective"],
    "docs/checks.md#objective-split/1": ["objective-split"],
    "docs/checks.md#coefficient-after/1": ["coefficient-after"],
    "docs/checks.md#int-before-rows/1": ["int-before-rows"],
    "docs/checks.md#section-word/1": ["section-word"],
    "docs/checks.md#row-is-bound/1": ["row-is-bound"],
    "docs/checks.md#data-extra-text/1": ["data-extra-text"],
    "docs/checks.md#data-left/1": ["data-left"],
    # Cases that pin the translation of a pitfall.
    "e2e/data/file_line_forms.case": ["data-extra-text"],
    "e2e/data/file_named_again.case": ["data-left"],
    "e2e/data/input_alone_then_names.case": ["data-left"],
    "e2e/data/prompt_long_reply.case": ["data-extra-text"],
    "e2e/expander/brackets_matched_again.case": ["rounded-condition"],
    "e2e/expander/if_conditions.case": ["rounded-condition"],
    "e2e/expander/names_and_literals.case": ["int-before-rows", "missing-subscripts"],
    "e2e/expander/quiet.case": ["relation-in-objective"],
    "e2e/expander/worked_examples.case": ["int-before-rows", "missing-entry"],
    "e2e/grids/data_from_file_and_prompts.case": ["rounded-index"],
    "e2e/grids/names_that_only_look_like_entries.case": ["missing-entry"],
    "e2e/grids/negative_and_extreme_ranges.case": ["missing-entry", "rounded-index"],
    "e2e/grids/negative_index_range_not_all_declared.case": ["missing-entry", "rounded-index"],
    "e2e/grids/ragged_rows.case": ["missing-entry", "rounded-index"],
    "e2e/hostile/huge_numbers.case": ["rounded-index"],
    "e2e/model/comment_after_keyword.case": ["objective-split"],
    "e2e/model/objective_after_statement.case": ["objective-split"],
    "e2e/model/sections.case": ["passed-over"],
    "e2e/repeated/constant_grid_read_beyond_its_range.case": ["missing-entry"],
    "e2e/repeated/grid_names_read_from_values.case": ["brace-too-few", "missing-entry", "rounded-index"],
    "e2e/repeated/names_of_other_shapes.case": ["rounded-index"],
    "e2e/repeated/negative_index_subscripts.case": ["rounded-index"],
    "e2e/repeated/row_constant_without_entry_mid_row.case": ["glued-items", "missing-entry"],
    "e2e/repeated/row_depths.case": ["sign-before-sum"],
    "e2e/repeated/row_guard_plan_moved_mid_row.case": [
        "glued-items", "lost-digits", "missing-entry", "objective-split", "rounded-condition",
        "rounded-index", "sign-before-sum"],
    "e2e/repeated/row_lookups_each_by_its_grid.case": ["missing-entry", "rounded-condition"],
    "e2e/repeated/row_names_handed_back_mid_run.case": ["missing-entry"],
    "e2e/repeated/row_names_the_row_does_not_change.case": ["glued-items"],
    "e2e/repeated/row_operators_at_statement_level.case": ["coefficient-after", "row-is-bound"],
    "e2e/repeated/row_operators_in_a_body.case": ["coefficient-after", "sign-before-sum"],
    "e2e/repeated/row_suffixes_outside_the_table.case": ["glued-items", "missing-entry", "rounded-index"],
    "e2e/repeated/row_runs_at_the_suffix_table_edges.case": ["rounded-index"],
    "e2e/repeated/row_runs_along_a_column.case": ["glued-items", "missing-entry"],
    "e2e/repeated/row_runs_of_numbers_by_plan.case": ["missing-entry"],
    "e2e/repeated/row_runs_of_numbers_by_plan_below_zero.case": ["rounded-index"],
    "e2e/repeated/row_variable_undeclared_mid_row.case": ["missing-entry"],
    "e2e/repeated/row_variable_undeclared_mid_row_quiet.case": ["missing-entry"],
    "e2e/statements/comment_after_objective_keyword.case": ["passed-over"],
    "e2e/writer/edge_cases.case": ["coefficient-after", "int-before-rows"],
    "e2e/writer/relations.case": ["replaced-operator", "row-is-bound"],
    "e2e/writer/worked_examples.case": ["coefficient-after"],
}


def checker_words(words):
    """The checker's arguments for a tarnflux command line: its flags that
    the checker shares, and the model when one is named."""
    flags = [w for w in words if w == "-q"]
    files = [w for w in words if not w.startswith("-")]
    return flags + files[:1]


def run(binary, files, args, stdin, form="json"):
    with tempfile.TemporaryDirectory() as folder:
        for name, data in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        proc = subprocess.run([os.path.abspath(binary), "--format=" + form] + args, cwd=folder,
                              input=stdin, capture_output=True, timeout=120)
    if form == "gcc":
        return proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")
    # Prompts and listings share standard output; a prompt has no line end.
    lines = proc.stdout.decode(errors="replace").splitlines()
    codes = sorted({json.loads(line[line.index('{"file": '):])["code"]
                    for line in lines if '{"file": ' in line})
    return proc.returncode, codes, proc.stdout.decode(errors="replace")


def heading_above(lines, line):
    """The anchor of the last heading before line `line` (from 1), code
    blocks passed over."""
    heading, fence = "", None
    for text in lines[:line - 1]:
        opening = check_docs.FENCE.match(text)
        if fence is not None:
            if text.rstrip() == fence:
                fence = None
        elif opening:
            fence = opening.group(1)
        elif text.startswith("#"):
            heading = check_docs.slug(text.lstrip("#").strip())
    return heading


def models(root):
    """(key, files, checker arguments, standard input, status) of every model;
    the status is None where it follows from the findings."""
    examples = os.path.join(root, "examples")
    shipped = {os.path.basename(p): open(p, "rb").read()
               for p in glob.glob(os.path.join(examples, "*"))
               if os.path.isfile(p) and not p.endswith(".lp")}
    for model in sorted(glob.glob(os.path.join(examples, "*.ixm"))):
        name = os.path.basename(model)
        stem = name[:-4]
        command = None
        with open(model, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#  ") and line[1:].strip().startswith("tarnflux "):
                    command = line[1:].strip()
                    break
        words = shlex.split(command)[1:] if command else [name]
        stdin = shipped.get(stem + ".stdin", b"")
        if "<" in words:
            stdin = shipped[words[words.index("<") + 1]]
            words = words[:words.index("<")]
        yield f"examples/{name}", shipped, checker_words(words), stdin, None
    for document in ("README.md", "docs/language.md", "docs/tarnflux.1", "docs/checks.md"):
        path = os.path.join(root, document)
        with open(path, encoding="utf-8") as f:
            document_lines = f.read().split("\n")
        seen_under = {}
        for line, options, blocks in check_docs.parse(path):
            # Named by the heading above it and its number there, which stay
            # when the document grows elsewhere.
            heading = heading_above(document_lines, line)
            seen_under[heading] = seen_under.get(heading, 0) + 1
            name = f"{document}#{heading}/{seen_under[heading]}"
            # A model that does not translate ends the checker with status 2.
            fails = options.get("status", "0") != "0"
            files, stdin, command, model = {}, b"", None, None
            for _, role, words, text in blocks:
                flags = [w for w in words if w in ("noeol", "escaped")]
                names = [w for w in words if w not in flags]
                data = check_docs.decode(text, flags)
                if role == "ixm":
                    model = names[0] if names else "model.ixm"
                    files[model] = data
                elif role == "data":
                    files[names[0]] = data
                elif role == "stdin":
                    stdin = data
                elif role == "sh":
                    command = text.strip()
            if model is None and command is None:
                continue
            words = shlex.split((command or "tarnflux " + model).removeprefix("$ "))[1:]
            if len(words) >= 2 and words[-2] == "<":
                stdin = files[words[-1]]
                words = words[:-2]
            # The checker writes no lp model: a failure of that file is not its.
            if fails and len([w for w in words if not w.startswith("-")]) > 1:
                continue
            yield name, files, checker_words(words), stdin, 2 if fails else None
    for path in sorted(glob.glob(os.path.join(root, "tests/e2e/cases/**/*.case"), recursive=True)):
        case = run_case.parse(path)
        if case["status"] != 0 or case["links"] or case["argv0"] != "tarnflux":
            continue
        args = case["args"]
        if any(a in ("-?", "-h", "--help", "-v", "--version") for a in args):
            continue
        key = os.path.relpath(path, os.path.join(root, "tests/e2e/cases"))
        yield f"e2e/{key}", case["files"], checker_words(args), case["stdin"], None


def shown_reports(root):
    """(example key, stream, text) of each report that the page of checks
    shows: a ```text block after a line "`tarnflux-check ...` says:" (its
    standard output) or "... writes on standard error:", which belongs to
    the example before it."""
    path = os.path.join(root, "docs", "checks.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    starts = [line for line, _, _ in check_docs.parse(path)]
    seen_under, keys = {}, {}
    for line in starts:
        heading = heading_above(lines, line)
        seen_under[heading] = seen_under.get(heading, 0) + 1
        keys[line] = f"docs/checks.md#{heading}/{seen_under[heading]}"
    shown = []
    for i, text in enumerate(lines):
        if not (text.endswith("says:") or text.endswith("writes on standard error:")):
            continue
        j = i + 1
        while lines[j].strip() == "":
            j += 1
        if lines[j].strip() != "```text":
            continue
        body = []
        j += 1
        while lines[j].strip() != "```":
            body.append(lines[j])
            j += 1
        example = max(line for line in starts if line < i + 1)
        stream = "stderr" if text.endswith("standard error:") else "stdout"
        shown.append((keys[example], stream, "".join(b + "\n" for b in body)))
    return shown


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("root")
    options = parser.parse_args()
    faults = 0
    seen = set()
    reports = {}
    for key, stream, text in shown_reports(options.root):
        reports.setdefault(key, []).append((stream, text))
    for key, files, args, stdin, failing in models(options.root):
        seen.add(key)
        for stream, text in reports.pop(key, []):
            out, err = run(options.bin, files, args, stdin, "gcc")
            got = out if stream == "stdout" else err
            if got != text:
                print(f"{key}: the page shows\n{text}but the checker writes on {stream}\n{got}")
                faults += 1
        status, codes, report = run(options.bin, files, args, stdin)
        want = sorted(EXPECTED.get(key, []))
        if options.list:
            if codes or status != 0:
                print(f"{key}: status {status} {codes}\n{report}")
            continue
        if status != (failing or (1 if want else 0)) or codes != want:
            print(f"{key}: status {status}, codes {codes}; expected {want}\n{report}")
            faults += 1
    for key in reports:
        print(f"{key}: a report shown for no such model")
        faults += 1
    for key in EXPECTED:
        if key not in seen:
            print(f"{key}: listed in EXPECTED but no such model")
            faults += 1
    print(f"{len(seen)} models, {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
