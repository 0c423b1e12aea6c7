#!/usr/bin/env python3
"""Differential test of two tarnflux builds on small random models.

    diff_tables.py --old OLD/tarnflux --new NEW/tarnflux [--count N] [--seed S]
                   [--jobs J] [--corpus DIR | --no-corpus] [--reduce]
                   [--timeout S] [--memory-limit MB] [--rows] [--buffers-differ]
    diff_tables.py --old X --new Y [--rows] --show SEED    (print one model)

Writes small ixm models aimed at the constants and variables tables: plain
entries and indexed declarations over fixed and moving ranges, under names
that collide or only look alike (`x_1` against `x[i]`, `x_01`, `x_1_2_3`,
stems that end in `_digits`, an index `c_1` beside a constant `c[i]`),
negative ranges and ranges at the ends of the int range, values that read
their own declaration's earlier entries, data from a file, from standard
input and from prompts, `debug:` listings, and objectives and constraints
that read all of it through Sum, ForAll and If. Each model runs through both
builds with the same arguments and standard input, in scratch folders of
their own under /tmp, and standard output, standard error, exit status and
the lp file written must agree byte for byte.

With --rows the models are of another kind: ranges of 4 to 9 values over
full, ragged and partial grids, Sum and ForAll nested up to three deep, and
bodies of the items a long row runs by its program (names, constants,
numbers, index values, parenthesised values, an `If` alone) among those that
send one combination the general way (missing entries, undeclared names,
division by zero).

Before the random models it replays every input of the fuzz corpus (the
layout that tests/fuzz/fuzz_translate.cc reads: an options byte, the model,
then after \\x01 the data file `d`, then after \\x01 more standard input) as
the command line would run it.

The first difference is printed with both results and the run stops with
status 1 (with --reduce, after dropping every line that the difference does
not need); otherwise the status is 0. This is a developer's tool, not a CI
test: a few thousand models take seconds to a minute.
"""
import argparse
import math
import multiprocessing
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

TIMEOUT = 10.0          # seconds per run of one binary
OUTPUT_LIMIT = 1 << 24  # bytes a run may write into any one file
MEMORY_LIMIT = 4 << 30  # bytes of address space per run; 0 for none
BUFFERS_DIFFER = False  # the builds buffer their output in different sizes

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Running one case through one binary.
#
# A case is a dict: args (list of str), files (name -> bytes), stdin (bytes).
# Its result is a tuple (status, stdout, stderr, written files) in which the
# files are those the run left behind that the case did not bring.


def _limits():
    resource.setrlimit(resource.RLIMIT_FSIZE, (OUTPUT_LIMIT, OUTPUT_LIMIT))
    if MEMORY_LIMIT:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run_case(binary, case, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in case["files"].items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, ".stdin"), "wb") as f:
        f.write(case["stdin"])
    out_path = os.path.join(folder, ".stdout")
    err_path = os.path.join(folder, ".stderr")
    with open(os.path.join(folder, ".stdin"), "rb") as fin, \
            open(out_path, "wb") as fout, open(err_path, "wb") as ferr:
        try:
            # A session of its own: no terminal that a model could open.
            proc = subprocess.run(["tarnflux"] + case["args"], executable=binary, stdin=fin, stdout=fout,
                                  stderr=ferr, cwd=folder, timeout=TIMEOUT,
                                  preexec_fn=_limits, start_new_session=True)
            status = proc.returncode
        except subprocess.TimeoutExpired:
            status = "timeout"
    with open(out_path, "rb") as f:
        out = f.read()
    with open(err_path, "rb") as f:
        err = f.read()
    written = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(".") or name in case["files"]:
            continue
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                written[name] = f.read()
    # What a model may have changed in the files it brought counts too.
    for name in sorted(case["files"]):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            if data != case["files"][name]:
                written[name] = data
    return (status, out, err, written)


def _prefix_of_each_other(a, b):
    return a.startswith(b) or b.startswith(a)


def _out_of_memory(result):
    return result[0] == 1 and re.search(rb"Out of memory \(\d+\)\n$", result[2]) is not None


def _write_error(result):
    return result[2].endswith(b": write error\n")


def _in_order_within(a, b):
    """True when the lines of the shorter list are lines of the other, in
    the same order."""
    short, other = (a, b) if len(a) <= len(b) else (b, a)
    rest = iter(other)
    return all(any(line == candidate for candidate in rest) for line in short)


def compare(old_bin, new_bin, case, scratch):
    """None when both builds agree, "late" when both ran out of time or of
    room for their output (nothing to compare then but that what they wrote
    so far agrees), else both results."""
    old = run_case(old_bin, case, os.path.join(scratch, "old"))
    new = run_case(new_bin, case, os.path.join(scratch, "new"))
    if old == new:
        return None
    if _out_of_memory(old) or _out_of_memory(new):
        # A declaration too big for the address space in one build may be
        # kept in little room by the other (a grid holds no names): what
        # the first wrote before it ran out must be where the other began.
        short, other = (old, new) if _out_of_memory(old) else (new, old)
        err = short[2][:short[2].rfind(b"Out of memory (")]
        if (other[1].startswith(short[1]) and other[2].startswith(err)
                and all(other[3].get(k, b"").startswith(v) for k, v in short[3].items())):
            return "late"
    if {old[0], new[0]} == {1, -signal.SIGXFSZ}:
        # A build that ignores the file-size signal ends with a write error
        # (itself cut off when standard error is the file at its limit)
        # where the other died of it, having written the same up to there.
        died, ended = (old, new) if old[0] != 1 else (new, old)
        if (_prefix_of_each_other(died[1], ended[1])
                and _prefix_of_each_other(died[2], ended[2])
                and all(_prefix_of_each_other(died[3].get(k, b""), v)
                        for k, v in ended[3].items())):
            return "late"
    if BUFFERS_DIFFER and old[0] == new[0] == 1 and _write_error(old) and _write_error(new):
        # Both noticed that their output had reached its limit, each at the
        # write of a buffer of its own size: the one that noticed later wrote
        # more of the same messages on the way, before those of the
        # statements that still ran, with no work left.
        if (_prefix_of_each_other(old[1], new[1])
                and _in_order_within(old[2].splitlines(), new[2].splitlines())
                and old[3].keys() == new[3].keys()
                and all(_prefix_of_each_other(old[3][k], new[3][k]) for k in old[3])):
            return "late"
    if old[0] == new[0] and old[0] in ("timeout", -signal.SIGXFSZ):
        # Cut off at different moments: each stream may hold more or less
        # of the same text, depending on how the two builds buffer it.
        if (_prefix_of_each_other(old[1], new[1]) and _prefix_of_each_other(old[2], new[2])
                and old[3].keys() == new[3].keys()
                and all(_prefix_of_each_other(old[3][k], new[3][k]) for k in old[3])):
            return "late"
    return (old, new)


# ---------------------------------------------------------------------------
# Random models.

INT_MAX = 2147483647

# Declared index names: mostly plain, some shaped like the entries of a
# grid (`c_1` beside `c[i]`, `x_1` beside `x[i]`).
INDEX_NAMES = ["i", "j", "k", "i", "j", "k", "c_1", "x_1"]

# Index ranges as written; the edge ones are too wide to nest another range
# in. There is no minus sign: 0-2 is a difference, and values round with
# +0.5 toward zero (0-2 gives -1).
SMALL_RANGES = ["1:3", "1:2", "0:2", "1:1", "2:4", "0-2:1", "0-3:0-1", "0-5:0-3", "3:1",
                "0.5:2.5", "n:n+1", "1:n", "0:0"]
EDGE_RANGES = ["2147483645:2147483647", "2147483646:2147483650",
               "0-2147483649:0-2147483647", "0-2147483647:0-2147483645"]

# Stems of indexed declarations and names of plain ones. Look-alikes of
# flat names are the point: many of them collide on purpose. (Names whose
# hashes collide are left out: the reference build took the second of such
# a pair for a variable; tests/e2e/cases/grids/names_sharing_a_hash.case
# pins what is right.)
STEMS = ["x", "x", "x", "y", "c", "c", "f", "x_1", "x_2", "c_1", "x_", "xx", "x2",
         "x_1_1", "x_01", ""]
PLAIN_NAMES = ["x", "y", "c", "n", "x_1", "x_1", "x_2", "x_0", "x_3", "x_-1", "x_01",
               "x_-0", "x_1_1", "x_1_2", "x_2_1", "x_1_2_3", "c_1", "c_1", "c_2",
               "c_1_1", "x_1_1_1", "y_1", "y_0", "f_1", "f_2", "x__1", "xx_1", "x2_1",
               "_1", "x_1 ", "x" + "_1" * 20, "x_2147483647", "x_-2147483648",
               "x_2147483648", "x_1_01", "x_10", "x_-2", "c_1_2", "x_-1_2",
               "x" + "_1" * 40]
# Names written in statements as they stand (base names without brackets).
LITERAL_NAMES = ["x_1", "x_01", "x_1_2", "x_1_2_3", "x_2", "x_0", "c_1", "c_2", "c_1_1",
                 "x__1", "x_1_1_1", "xx_1", "x2_1", "y_1", "f_1", "f_2", "x" + "_1" * 17,
                 "x" + "_1" * 20, "x" + "_1" * 40, "x_2147483647", "x_2147483648", "x_1_01",
                 "n", "x", "c"]

# One family of names around x, so that nearly every declaration meets
# another one's names.
FAMILY = {
    "indexes": ["i", "j", "x_1", "k", "x_2"],
    "stems": ["x", "x", "x_1", "x_2", "x_", "x_1_1", "x_01", "x_-1"],
    "plain": ["x", "x_1", "x_2", "x_0", "x_-1", "x_01", "x_-0", "x_1_1", "x_1_2", "x_2_1",
              "x_1_2_3", "x__1", "x_-1_-1", "x_1_-1", "x_3", "x_-2"],
    "literal": ["x", "x_1", "x_2", "x_0", "x_01", "x_1_1", "x_1_2", "x_1_2_3", "x__1",
                "x_1_1_1", "x_2_1"],
}
MIXED = {"indexes": INDEX_NAMES, "stems": STEMS, "plain": PLAIN_NAMES,
         "literal": LITERAL_NAMES}


class Model:
    """The state a random model's generator keeps: what is declared so far."""

    def __init__(self, rng, pools):
        self.rng = rng
        self.pools = pools
        self.indexes = {}   # declared index name -> (range is wide, first value)
        self.valued = []    # expressions naming constants that have values
        self.pending = []   # the same for constants that wait for data
        self.decls = []     # (stem, subscripts) of indexed declarations
        self.missing = 0    # about how many values data input will read
        self.has_n = False  # the constant n is declared with a value
        self.n = 0

    def ranges(self):
        if self.has_n:
            return SMALL_RANGES
        return [r for r in SMALL_RANGES if "n" not in r]


def to_index_int(v):
    """A value as a subscript: +0.5, toward zero, held to the int range."""
    return max(-INT_MAX - 1, min(INT_MAX, math.trunc(v + 0.5)))


def subscript_text(v):
    """A text whose value as a subscript is v (there is no minus sign)."""
    return str(v) if v >= 0 else "0-%d" % (1 - v)


def text_value(m, text):
    """The value of one of the generator's own range or number texts."""
    if "n" in text:
        if not m.has_n:
            return None
        text = text.replace("n", "(%s)" % m.n)
    return eval(text, {"__builtins__": {}})  # numbers, + - ( ) only


def range_low(m, text):
    """The first value of a range text, or None when it is empty."""
    low, _, high = text.partition(":")
    low = to_index_int(text_value(m, low))
    if high and to_index_int(text_value(m, high)) < low:
        return None
    return low


def pick(rng, items):
    return items[rng.randrange(len(items))]


def small_number(rng):
    r = rng.random()
    if r < 0.65:
        return str(rng.randint(0, 4))
    if r < 0.85:
        return "0-%d" % rng.randint(1, 4)
    if r < 0.93:
        return "%d.5" % rng.randint(0, 3)
    return pick(rng, ["2147483647", "0-2147483649", "2147483648", "10"])


def subscript_expr(m, bound):
    """One subscript: a number, a bound index, a constant or a mix."""
    rng = m.rng
    r = rng.random()
    if bound and r < 0.6:
        i = pick(rng, bound)
        return pick(rng, [i, i, i, i, i + "-1", i + "+1", "0-" + i, i + "*2", "(%s)" % i])
    if r < 0.9 or not m.valued:
        return small_number(rng)
    return pick(rng, m.valued)


def subscripted(m, stem, bound, count):
    if count == 0:
        return stem
    rng = m.rng
    subs = [subscript_expr(m, bound) for _ in range(count)]
    return "%s[%s]" % (stem, pick(rng, [",", ",", ", ", " "]).join(subs))


def some_name(m, bound):
    """A name of a declaration, mostly with as many subscripts as it has."""
    rng = m.rng
    if m.decls and rng.random() < 0.7:
        stem, dims = pick(rng, m.decls)
        if rng.random() < 0.15:
            dims = max(0, dims + pick(rng, [-1, 1]))
    else:
        stem, dims = pick(rng, m.pools["stems"] + ["y", "zz"]), pick(rng, [0, 1, 1, 2])
    return subscripted(m, stem, bound, dims)


def value_expr(m, stem, entries, own, later):
    """A value of a declaration over the index list `entries`, whose named
    indexes are `own`; a `later` value may read the entries that the
    declaration made before it."""
    rng = m.rng
    r = rng.random()
    if r < 0.25:
        return small_number(rng)
    if r < 0.45 and own:
        i = pick(rng, own)
        return pick(rng, ["%s*10" % i, i, "%s+1" % i, "(%s+1)/2" % i])
    if r < 0.65 and later and entries and entries[0] in own:
        # The entry one step back along the first index: made already from
        # the second row on (and in every entry after the first when there
        # is only one index).
        i = entries[0]
        subs = [pick(rng, ["%s-1" % i, "%s - 1" % i])] + [
            e if e in own else "1" for e in entries[1:]]
        base = "%s[%s]" % (stem, ", ".join(subs))
        return pick(rng, [base, "%s+1" % base, "2*" + base, base + " + " + i])
    if r < 0.93 and m.valued:
        name = pick(rng, m.valued)
        return pick(rng, [name, name + "+1", "%s*%s" % (name, small_number(rng))])
    if r < 0.98 or not later:
        return small_number(rng)
    # Names that may or may not be there, and texts the evaluator refuses.
    return pick(rng, ["c_1", "x_1", "c[1]", "x[1]", "n", "f[0]", "x_1_1", "x[1,1]",
                      "If(1; 2)", "", "1 2", "zz", "-1"])


def decl_list(m):
    """The index list of a declaration, the index names its values see, and
    the subscripts of its first entry (None where the generator cannot
    tell)."""
    rng = m.rng
    n = pick(rng, [1, 1, 1, 2, 2, 2, 3])
    entries, own, lows, wide = [], [], [], False
    for d in range(n):
        r = rng.random()
        if m.indexes and r < 0.55:
            name = pick(rng, list(m.indexes))
            if rng.random() < 0.12:
                text = pick(rng, m.ranges())
                entries.append("%s = %s" % (name, text))
                lows.append(range_low(m, text))
            else:
                entries.append(name)
                wide = wide or m.indexes[name][0]
                lows.append(m.indexes[name][1])
            own.append(name)
        elif r < 0.72:
            if wide or rng.random() < 0.9:
                text = pick(rng, m.ranges())  # anonymous: nothing to read
            else:
                text = pick(rng, EDGE_RANGES)
                wide = True
            entries.append(text)
            lows.append(range_low(m, text))
        elif r < 0.9 or not own or wide:
            text = small_number(rng)
            entries.append(text)
            lows.append(to_index_int(text_value(m, text)))
        else:
            entries.append("1:" + own[-1])  # a range that moves with an earlier index
            lows.append(None)
    if rng.random() < 0.03:  # around the most subscripts a grid takes, or far past
        more = pick(rng, [13, 14, 15, 16, 39])
        entries += ["1"] * more
        lows += [1] * more
    return entries, own, lows


def declaration(m, section):
    rng = m.rng
    target = m.valued if section != "var" else None
    if rng.random() < 0.35:
        name = pick(rng, m.pools["plain"])
        # A name with a '-' or a blank in it cannot be read by expressions.
        readable = "-" not in name and " " not in name.strip()
        if rng.random() < 0.6:
            text = "%s = %s" % (name, value_expr(m, name, [], [], False))
            if target is not None and readable:
                target.append(name.strip())
        else:
            text = name
            if target is not None:
                m.missing += 1
                if readable:
                    m.pending.append(name.strip())
        return text
    stem = pick(rng, m.pools["stems"] + [s for s, _ in m.decls])
    entries, own, lows = decl_list(m)
    shaped = [i for i in m.indexes if "_" in i]
    if shaped and rng.random() < 0.15:
        # An index named like an entry of the declaration it serves (c_1 in
        # c[c_1]): once that entry is made, the name reads as the constant.
        name = pick(rng, shaped)
        stem = name.rsplit("_", 1)[0]
        if rng.random() < 0.5:
            entries, lows = [name], [m.indexes[name][1]]
        else:
            text = pick(rng, ["0:3", "0-1:2", "1:4"])
            entries, lows = ["%s = %s" % (name, text)], [range_low(m, text)]
        own = [name]
    text = "%s[%s]" % (stem, pick(rng, [", ", ","]).join(entries))
    m.decls.append((stem, len(entries)))
    # The first entry, for later expressions to read.
    sample = None
    if None not in lows and stem:
        sample = "%s[%s]" % (stem, ",".join(subscript_text(v) for v in lows))
    if rng.random() < 0.55:
        count = pick(rng, [1, 1, 2, 3, 5])
        values = [value_expr(m, stem, entries, own, k > 0) for k in range(count)]
        text += pick(rng, [" = {%s}", "={%s}", " = { %s }"]) % ", ".join(values)
        if target is not None and sample:
            target.append(sample)
    elif target is not None:
        if sample:
            m.pending.append(sample)
        m.missing += 6
    return text


def index_statement(m):
    rng = m.rng
    name = pick(rng, m.pools["indexes"])
    if rng.random() < 0.06:
        m.indexes[name] = (False, 0)
        return "index: %s" % name  # no range: 0 and 0
    wide = rng.random() < 0.1
    text = pick(rng, EDGE_RANGES if wide else m.ranges())
    m.indexes[name] = (wide, range_low(m, text))
    return "index: %s %s %s" % (name, pick(rng, ["=", ":", "="]), text)


def sum_group(m):
    rng = m.rng
    entries, names, wide = [], [], False
    for _ in range(pick(rng, [1, 1, 2])):
        if m.indexes and rng.random() < 0.6:
            name = pick(rng, list(m.indexes))
            entries.append(name)
            wide = wide or m.indexes[name][0]
        else:
            name = pick(rng, ["k", "t", "c_1", "x_1", "i"])
            if names and rng.random() < 0.3 and not wide:
                entries.append("%s = %s:%s+1" % (name, names[-1], names[-1]))
            elif rng.random() < 0.1:
                low = pick(rng, ["2147483646", "0-2147483648", "0-2147483649"])
                entries.append("%s = %s:%s+1" % (name, low, low))
            else:
                entries.append("%s = %s:%s" % (name, pick(rng, ["0-2", "1", "0", "1", "2"]),
                                               pick(rng, ["2", "3", "1", "0"])))
        names.append(name)
    return ", ".join(entries), names


def known_value(m, bound):
    """Something the evaluator can read: a number, a bound index or a
    constant that has a value; or a name whose subscripts read the bound
    indexes, which may have none."""
    r = m.rng.random()
    if m.valued and r < 0.4:
        return pick(m.rng, m.valued)
    if r > 0.8:
        return some_name(m, bound)
    return subscript_expr(m, bound)


def term(m, bound, depth):
    rng = m.rng
    r = rng.random()
    if r < 0.4:
        return some_name(m, bound)
    if r < 0.48:
        return pick(rng, m.pools["literal"])
    if r < 0.6:
        coef = pick(rng, ["3 ", "2.5 ", some_name(m, bound) + " ",
                          "(%s) " % known_value(m, bound), "(%s)*" % known_value(m, bound)])
        return coef + some_name(m, bound)
    if r < 0.66:
        return "(%s)" % pick(rng, [known_value(m, bound), known_value(m, bound) + "+1"])
    if r < 0.7:
        return small_number(rng)
    if depth > 2:
        return some_name(m, bound)
    if r < 0.9:
        group, names = sum_group(m)
        return "Sum([%s]; %s)" % (group, body(m, bound + names, depth + 1))
    cond = pick(rng, [known_value(m, bound), "1", "0"])
    return "If(%s; %s)" % (cond, body(m, bound, depth + 1))


def body(m, bound, depth):
    rng = m.rng
    parts = [term(m, bound, depth) for _ in range(pick(rng, [1, 1, 2, 3]))]
    text = parts[0]
    for p in parts[1:]:
        text += pick(rng, [" + ", " - ", " + ", " "]) + p
    return text


def relation(m, bound):
    rng = m.rng
    return "%s %s %s" % (body(m, bound, 0), pick(rng, ["<=", ">=", "=", "<", ">"]),
                         pick(rng, ["1", "0", "10", subscript_expr(m, bound)]))


def statement(m):
    rng = m.rng
    r = rng.random()
    if r < 0.35:
        group, names = sum_group(m)
        return "ForAll([%s]; %s);" % (group, relation(m, names))
    if r < 0.4:
        return "int %s;" % some_name(m, [])
    return relation(m, []) + ";"


def bulk(m, emit):
    """A long declaration or a run of many short ones; returns the section."""
    rng = m.rng
    stem = pick(rng, m.pools["stems"])
    kind = rng.randrange(3)
    table = pick(rng, ["var", "const"])
    values = " = {%s}" % pick(rng, ["7", "a*100+b", "1, 2, 3"]) if table == "const" else ""
    if kind == 0 and m.indexes:
        # A triangle: entries of their own, one by one.
        name = pick(rng, list(m.indexes))
        values = values.replace("a", name).replace("b", "1")
        emit("%s: %s[%s = 1:%d, 1:%s]%s" % (table, stem, name, rng.randint(12, 30), name,
                                             values), True)
        m.decls.append((stem, 2))
    elif kind == 1:
        # One grid of many entries, over a range of its own and an index.
        rows, cols = rng.randint(5, 40), rng.randint(5, 40)
        name = pick(rng, m.pools["indexes"])
        emit("index: %s = 0-%d:%d" % (name, cols, cols), True)
        m.indexes[name] = (False, to_index_int(-cols))
        values = values.replace("a", "1").replace("b", name)
        emit("%s: %s[1:%d, %s]%s" % (table, stem, rows, name, values), True)
        m.decls.append((stem, 2))
    else:
        emit("%s: %s" % (table, pick(rng, m.pools["plain"])), True)
        for k in range(rng.randint(60, 300)):
            emit("%s_%d%s" % (stem or "v", k, pick(rng, ["", "", " = %d" % k])), False)
        if table == "const":
            m.missing += 300
    if table == "const" and not values:
        m.missing += 1300
    return table


def random_numbers(rng, count, junk):
    lines = []
    for _ in range(count):
        if rng.random() < junk:
            lines.append(pick(rng, ["x25", "abc", "", "# note", "; note", "  @ 5", "-"]))
        else:
            lines.append(pick(rng, [str(rng.randint(-5, 30)), "%d.25" % rng.randint(0, 9),
                                    "2.5e1", " 7  trailing words", "-3", ".5"]))
    return "".join(l + "\n" for l in lines).encode()


def random_case(seed):
    rng = random.Random(seed)
    m = Model(rng, FAMILY if rng.random() < 0.35 else MIXED)
    if rng.random() < 0.01:
        # A stem so long that its names only just fit, or do not fit, the
        # room the output keeps for writing one name in place.
        long_stem = "q" * pick(rng, [4070, 4083, 4084, 4085, 4095, 5000])
        m.pools = dict(m.pools, stems=m.pools["stems"] + [long_stem] * 8)
    lines = []

    def emit(text, keyword):
        lines.append(text)
        if keyword and not text.startswith("input:"):
            m.valued += m.pending  # data input fills them in here
            m.pending = []

    if rng.random() < 0.6:
        m.n = pick(rng, [2, 3, -1, 1])
        emit("const: n = %s" % (m.n if m.n >= 0 else "0-1"), True)
        m.valued.append("n")
        m.has_n = True
    source = pick(rng, ["stdin", "stdin", "file", "file", "prompt"])
    sources = {source}
    if source == "file":
        emit("input: d.dat", True)
    elif source == "prompt":
        emit(pick(rng, ["input: ?", "input: ?values"]), True)
    section = None
    for _ in range(rng.randint(2, 9)):
        if rng.random() < 0.04:
            # Another data source halfway; a file named again starts over.
            source = pick(rng, ["file", "prompt"])
            sources.add(source)
            emit("input: d.dat" if source == "file" else "input: ?", True)
            section = "input"
            continue
        if rng.random() < 0.03:
            emit("debug:", True)  # lists what is declared so far, and ends the run
            break
        if rng.random() < 0.3:
            emit(index_statement(m), True)
            section = "index"
            continue
        if rng.random() < 0.03:
            # Many entries at once: past the batch in which the tables index
            # new entries, and past the declared names they keep track of.
            section = bulk(m, emit)
            continue
        want = pick(rng, ["const", "const", "var", "data"])
        table = "var" if want == "var" else "const"
        if table == section and rng.random() < 0.5:
            emit(declaration(m, table), False)
        else:
            emit(want + ": " + declaration(m, table), True)
            section = table
    if rng.random() < 0.3:
        emit("debug:", True)
    emit(pick(rng, ["max: ", "min: "]) + body(m, [], 0) + ";", True)
    if rng.random() < 0.8:
        emit("s.t.", True)
        for _ in range(rng.randint(1, 4)):
            emit(statement(m), False)
    if rng.random() < 0.05:
        emit("debug:", True)  # after the objective: passed over
    model = "".join(l + "\n" for l in lines)

    files = {}
    if "file" in sources:
        files["d.dat"] = random_numbers(rng, m.missing + 20, 0.03)
    junk = 0.1 if "prompt" in sources else 0.01
    data = random_numbers(rng, m.missing + 20, junk)
    args = []
    if rng.random() < 0.2:
        args.append("-q")
    if rng.random() < 0.15:
        # The model on standard input: the data lines of a section keyword
        # follow its statement.
        text = b""
        data_lines = data.splitlines(keepends=True)
        for line in lines:
            text += (line + "\n").encode()
            word = line.split(" ")[0]
            if word.endswith(":") and word != "input:" and data_lines and rng.random() < 0.5:
                take = rng.randint(1, 6)
                text += b"".join(data_lines[:take])
                data_lines = data_lines[take:]
        stdin = text + b"".join(data_lines)
    else:
        files["m.ixm"] = model.encode()
        args.append("m.ixm")
        stdin = data
        if rng.random() < 0.3:
            args.append("out.lp")
    return {"args": args, "files": files, "stdin": stdin}


# ---------------------------------------------------------------------------
# Models with long rows (--rows): ranges of 4 to 9 values, so that the rest
# of a fastest index's row runs by the body's record and then by its
# program, with bodies of the items a program takes and of those that send
# a combination the general way.

ROW_INDEXES = ["i", "j", "k"]


class RowModel:
    """What a long-row model's generator has declared so far."""

    def __init__(self, rng):
        self.rng = rng
        self.ranges = {}    # index name -> (low, high)
        self.vars = []      # (stem, the index names of its list) of variables
        self.consts = []    # the same for constants of a grid
        self.scalars = []   # constants without subscripts
        self.text = None    # a variable without subscripts, if declared
        self.missing = 0    # values that data input will read


def row_range(rng):
    low = pick(rng, [1, 1, 1, 0, 0, -2, -1, 3])
    return low, low + rng.randint(3, 8)


def row_index_decls(m, lines):
    for name in ROW_INDEXES[:m.rng.randint(1, 3)]:
        low, high = row_range(m.rng)
        m.ranges[name] = (low, high)
        lines.append("index: %s = %s:%s" % (name, subscript_text(low), subscript_text(high)))


def row_decl_list(m, dims, partial):
    """The index list of a grid declaration: full, ragged along an earlier
    index, or a part of an index's range (names outside it stay
    undeclared)."""
    rng = m.rng
    names = list(m.ranges)
    rng.shuffle(names)
    entries = []
    for d in range(dims):
        name = names[d % len(names)] if d < len(names) else pick(rng, list(m.ranges))
        if name in [e.split(" ")[0] for e in entries]:
            name = None
        r = rng.random()
        if name is None:
            entries.append("%d:%d" % (1, rng.randint(4, 6)))
        elif r < 0.75 or partial is False:
            entries.append(name)
        elif r < 0.9 and entries and entries[-1] in m.ranges:
            outer = entries[-1]
            low, high = m.ranges[name]
            entries.append(pick(rng, ["%s = %s:%s" % (name, outer, subscript_text(high)),
                                      "%s = %s:%s" % (name, subscript_text(low), outer),
                                      "%s = %s+1:%s+4" % (name, outer, outer)]))
        else:
            low, high = m.ranges[name]
            a = rng.randint(low, high)
            entries.append("%s = %s:%s" % (name, subscript_text(a),
                                           subscript_text(rng.randint(a, high))))
    return entries


def row_value_list(m, entries):
    rng = m.rng
    own = [e.split(" ")[0] for e in entries if e.split(" ")[0] in m.ranges]
    r = rng.random()
    if r < 0.35 and own:
        a = pick(rng, own)
        b = pick(rng, own)
        return "{%s}" % pick(rng, ["%s*2 - %s" % (a, b), "(%s+%s)/2" % (a, b), "%s - 2" % a,
                                   "%s*%s" % (a, b), "1/(%s - 1)" % a, "%s - %s" % (a, b),
                                   "(%s + 1) * 0.5" % a])
    if r < 0.7:
        vals = [pick(rng, ["0", "1", "2", "0.4", "0.5", "0-1", "3", "1", "1"])
                for _ in range(rng.randint(1, 6))]
        return "{%s}" % ", ".join(vals)
    return None  # values from data input


def row_declarations(m, lines):
    rng = m.rng
    for name in ["a", "b", "h"][:rng.randint(0, 3)]:
        lines.append("const: %s = %s" % (name, pick(rng, ["2", "0", "0.5", "0-3", "1", "4"])))
        m.scalars.append(name)
    for stem in ["c", "ok", "d"][:rng.randint(1, 3)]:
        dims = pick(rng, [1, 1, 2, 2, 2, 3]) if len(m.ranges) > 1 else pick(rng, [1, 1, 2])
        entries = row_decl_list(m, dims, rng.random() < 0.15)
        values = row_value_list(m, entries)
        if values is None:
            lines.append("const: %s[%s]" % (stem, ", ".join(entries)))
            m.missing += 9 ** dims
        else:
            lines.append("const: %s[%s] = %s" % (stem, ", ".join(entries), values))
        m.consts.append((stem, [e.split(" ")[0] for e in entries]))
    for stem in ["x", "y", "z"][:rng.randint(1, 3)]:
        dims = pick(rng, [1, 2, 2, 2, 3]) if len(m.ranges) > 1 else pick(rng, [1, 1, 2])
        entries = row_decl_list(m, dims, rng.random() < 0.5)
        lines.append("var: %s[%s]" % (stem, ", ".join(entries)))
        m.vars.append((stem, [e.split(" ")[0] for e in entries]))
    if rng.random() < 0.3:
        # Never declared: every name of it is undeclared.
        m.vars.append(("w", pick(rng, [["i"], list(m.ranges)[:2]])))
    if rng.random() < 0.3:
        lines.append("var: v")
        m.text = "v"  # written as text where it stands


def row_subscripts(m, bound, names, strict):
    """Subscripts mostly the indexes the grid is declared over where they
    are bound (so the fastest one anywhere), else other bound indexes (some
    twice), numbers and sums; a `strict` name (a constant) mostly stays in
    its grid."""
    rng = m.rng
    subs = []
    loose = 0.03 if strict else 0.15
    for name in names:
        r = rng.random()
        if name in bound and r < 0.85:
            subs.append(name if rng.random() > loose else pick(rng, ["%s+1" % name, "%s-1" % name]))
        elif bound and r < 0.95 and not (strict and rng.random() < 0.9):
            subs.append(pick(rng, bound))
        elif name in m.ranges:
            low, high = m.ranges[name]
            subs.append(subscript_text(rng.randint(low, high)))
        elif m.scalars and r < 0.97 and not strict:
            subs.append(pick(rng, m.scalars))
        else:
            subs.append(pick(rng, ["1", "2", "3"]))
    return "[%s]" % pick(rng, [",", ", "]).join(subs)


def row_name(m, table, bound, strict=False):
    stem, names = pick(m.rng, table)
    return stem + row_subscripts(m, bound, names, strict)


def row_number(rng):
    return pick(rng, ["0", "1", "2", "0.5", "3", "10", "0.25", "1e1"])


def row_factor(m, bound):
    """A value that stands before a variable, or alone."""
    rng = m.rng
    r = rng.random()
    if r < 0.3 and m.consts:
        return row_name(m, m.consts, bound, True)
    if r < 0.45:
        return row_number(rng)
    if r < 0.55 and m.scalars:
        return pick(rng, m.scalars)
    if r < 0.7 and bound:
        return pick(rng, bound)
    if r < 0.9 and bound:
        c = row_name(m, m.consts, bound, True) if m.consts else "2"
        i = pick(rng, bound)
        return pick(rng, ["(%s + 2*%s)" % (c, i), "(1/%s)" % c, "(%s - %s)" % (i, c),
                          "(%s*%s)" % (i, i), "(1/(%s - 2))" % i, "(%s)" % c])
    return row_number(rng)


def row_if(m, bound, depth, budget):
    rng = m.rng
    i, j = pick(rng, bound), pick(rng, bound)
    # A relation is no condition: the rare `i > j` is refused.
    conds = ["%s - %s" % (i, j), "%s - 2" % i, "%s - %s" % (j, i), "1", "0", "0.4"]
    if m.consts:
        conds += [row_name(m, m.consts, bound, True)] * 5
    cond = "%s > %s" % (i, j) if rng.random() < 0.03 else pick(rng, conds)
    # Mostly a body of plain items, which the condition can guard by itself.
    flat = rng.random() < 0.7
    return "If(%s; %s)" % (cond, row_body(m, bound, depth + 1, budget, flat))


def row_item(m, bound, depth, budget, flat):
    rng = m.rng
    r = rng.random()
    var = row_name(m, m.vars, bound)
    if r < 0.05 and m.text:
        return m.text
    if r < 0.35:
        return var
    if r < 0.6:
        return "%s%s%s" % (row_factor(m, bound), pick(rng, [" ", " ", "*", " * "]), var)
    if r < 0.72:
        return row_factor(m, bound)
    if r < 0.75:
        return "%s %s" % (row_factor(m, bound), row_factor(m, bound))
    if flat:
        return var if r < 0.9 else row_factor(m, bound)
    if r < 0.87 and depth < 3:
        return row_sum(m, bound, depth + 1, budget)
    if r < 0.97 and bound:
        return row_if(m, bound, depth, budget)
    return var


def row_body(m, bound, depth, budget, flat=False):
    rng = m.rng
    r = rng.random()
    if bound and depth < 4 and r < 0.25 and not flat:
        return row_if(m, bound, depth, budget)  # a guarded body
    if r < 0.4:
        return row_name(m, m.vars, bound)  # one name, as in most rows
    count = pick(rng, [1, 1, 2, 2, 3, 4, 5])
    items = [row_item(m, bound, depth, budget, flat) for _ in range(count)]
    text = pick(rng, ["", "", "", "", "", "- ", "+ ", "2 "])
    for n, item in enumerate(items):
        if n:
            text += pick(rng, [" + ", " - ", " + ", " + ", " - ", " ", " * ", " / ", " + -"])
        text += item
    if rng.random() < 0.08:
        text += pick(rng, [" +", " -", " +", " *", " <= 2", " >= 0"])
    return text


def row_group(m, bound, budget):
    """A Sum's or ForAll's index list, keeping rows long and models small."""
    rng = m.rng
    free = [i for i in m.ranges if i not in bound]
    entries, names = [], []
    for _ in range(pick(rng, [1, 1, 1, 2])):
        if not free:
            break
        name = free.pop(rng.randrange(len(free)))
        low, high = m.ranges[name]
        r = rng.random()
        outer = (names or bound)[-1] if (names or bound) else None
        if r < 0.7 or budget[0] * (high - low + 1) > 300:
            if budget[0] * (high - low + 1) > 300:
                high = low + 3
                entries.append("%s = %s:%s" % (name, subscript_text(low), subscript_text(high)))
            else:
                entries.append(name)
        elif r < 0.9 and outer:
            entries.append(pick(rng, ["%s = %s:%s" % (name, outer, subscript_text(high)),
                                      "%s = %s:%s+5" % (name, outer, outer),
                                      "%s = 1:%s+3" % (name, outer)]))
        else:
            low = pick(rng, [low, -1, 0])
            high = low + rng.randint(3, 8)
            entries.append("%s = %s:%s" % (name, subscript_text(low), subscript_text(high)))
        budget[0] *= (high - low + 1)
        names.append(name)
    if not entries:
        # Every index is bound already: one of its own.
        entries.append("t = 1:%d" % rng.randint(4, 7))
        names.append("t")
    return ", ".join(entries), names


def row_sum(m, bound, depth, budget):
    saved = budget[0]
    group, names = row_group(m, bound, budget)
    text = "Sum([%s]; %s)" % (group, row_body(m, bound + names, depth, budget))
    budget[0] = saved
    return text


def row_statement(m):
    rng = m.rng
    budget = [1]
    rel = pick(rng, ["<=", ">=", "=", "<", ">"])
    rhs = pick(rng, ["0", "1", "10", "a" if "a" in m.scalars else "2"])
    if rng.random() < 0.5:
        group, names = row_group(m, [], budget)
        inner = None
        if rng.random() < 0.25:
            # A ForAll in a ForAll: the inner one's rows are the long ones.
            inner, more = row_group(m, names, budget)
            names = names + more
        lhs = row_body(m, names, 1, budget)
        if rng.random() < 0.3:
            rhs = pick(rng, names)
        text = "%s %s %s" % (lhs, rel, rhs)
        if inner:
            text = "ForAll([%s]; %s)" % (inner, text)
        return "ForAll([%s]; %s);" % (group, text)
    return "%s %s %s;" % (row_sum(m, [], 1, budget), rel, rhs)


def rows_case(seed):
    rng = random.Random(seed)
    m = RowModel(rng)
    lines = []
    if rng.random() < 0.2:
        lines.append("input: d.dat")
        source = "file"
    else:
        source = "stdin"
    row_index_decls(m, lines)
    row_declarations(m, lines)
    budget = [1]
    objective = row_sum(m, [], 1, budget)
    if rng.random() < 0.3:
        objective += pick(rng, [" + ", " - "]) + row_sum(m, [], 1, budget)
    lines.append(pick(rng, ["max: ", "min: "]) + objective + ";")
    if rng.random() < 0.85:
        lines.append("s.t.")
        for _ in range(rng.randint(1, 3)):
            lines.append(row_statement(m))
    if rng.random() < 0.2:
        stem, names = pick(rng, m.vars)
        lines.append("int %s%s;" % (stem, "".join(["_1"] * len(names))))
    model = "".join(line + "\n" for line in lines)
    # Data input with enough values, or some too few.
    count = m.missing if rng.random() < 0.9 else rng.randint(0, m.missing + 1)
    data = "".join(pick(rng, ["0", "1", "2", "0.4", "3", "-1", "5"]) + "\n"
                   for _ in range(count)).encode()
    files = {"m.ixm": model.encode()}
    args = []
    if rng.random() < 0.3:
        args.append("-q")
    args.append("m.ixm")
    if source == "file":
        files["d.dat"] = data
        data = b""
    if rng.random() < 0.3:
        args.append("out.lp")
    return {"args": args, "files": files, "stdin": data}


# ---------------------------------------------------------------------------
# The fuzz corpus, run as the command line would run each input.

def corpus_case(data):
    if not data:
        return None
    options = data[0]
    rest = data[1:]
    model, _, tail = rest.partition(b"\x01")
    has_data_file = b"\x01" in rest
    data_file, _, more_stdin = tail.partition(b"\x01")
    args, files = [], {}
    if options & 2:
        args.append("-q")
    if options & 1:
        files["m.ixm"] = model
        args.append("m.ixm")
        stdin = more_stdin
    else:
        stdin = model + more_stdin
    if has_data_file:
        files["d"] = data_file
    return {"args": args, "files": files, "stdin": stdin}


# ---------------------------------------------------------------------------
# Reduction: drop lines while the two builds still disagree.

def reduce_case(old_bin, new_bin, case, scratch):
    def split(data):
        return data.splitlines(keepends=True)

    parts = {"stdin": split(case["stdin"])}
    for name, data in case["files"].items():
        parts[name] = split(data)

    def build(p):
        return {"args": case["args"],
                "files": {n: b"".join(p[n]) for n in case["files"]},
                "stdin": b"".join(p["stdin"])}

    changed = True
    while changed:
        changed = False
        for key in list(parts):
            i = 0
            while i < len(parts[key]):
                trial = dict(parts)
                trial[key] = parts[key][:i] + parts[key][i + 1:]
                if compare(old_bin, new_bin, build(trial), scratch) not in (None, "late"):
                    parts = trial
                    changed = True
                else:
                    i += 1
    return build(parts)


def show_case(case, result):
    print("=== arguments: %r" % case["args"])
    for name, data in sorted(case["files"].items()):
        print("=== file %s" % name)
        sys.stdout.write(data.decode("latin-1"))
    print("=== stdin")
    sys.stdout.write(case["stdin"].decode("latin-1"))
    for label, (status, out, err, written) in zip(("old", "new"), result):
        print("=== %s: status %s" % (label, status))
        print("--- stdout\n%s" % out.decode("latin-1"), end="")
        print("--- stderr\n%s" % err.decode("latin-1"), end="")
        for name, data in sorted(written.items()):
            print("--- wrote %s\n%s" % (name, data.decode("latin-1")), end="")


# ---------------------------------------------------------------------------
# Workers: each has a scratch folder of its own.

_worker = {}


def _init_worker(old_bin, new_bin, root):
    _worker["old"] = old_bin
    _worker["new"] = new_bin
    _worker["scratch"] = tempfile.mkdtemp(prefix="w", dir=root)


def _check(job):
    label, case = job
    return label, case, compare(_worker["old"], _worker["new"], case, _worker["scratch"])


def _random_job(seed, make):
    return ("model seed %d" % seed, make(seed))


def main():
    global MEMORY_LIMIT, TIMEOUT, BUFFERS_DIFFER
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--old", required=True, help="the reference build")
    parser.add_argument("--new", required=True, help="the build under test")
    parser.add_argument("--count", type=int, default=2000, help="random models to run")
    parser.add_argument("--seed", type=int, default=1, help="seed of the first model")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus"),
                        help="folder of fuzz inputs to replay first")
    parser.add_argument("--no-corpus", action="store_true", help="skip the corpus")
    parser.add_argument("--reduce", action="store_true",
                        help="shrink the first differing case before showing it")
    parser.add_argument("--memory-limit", type=int, default=MEMORY_LIMIT >> 20, metavar="MB",
                        help="address space per run (0: none, for sanitizer builds)")
    parser.add_argument("--timeout", type=float, default=TIMEOUT, help="seconds per run")
    parser.add_argument("--rows", action="store_true",
                        help="models with long rows, for bodies run by their programs")
    parser.add_argument("--buffers-differ", action="store_true",
                        help="the builds buffer their output in different sizes: where both end "
                             "at the output limit with a write error, the messages of one need "
                             "only be those of the other in order")
    parser.add_argument("--show", type=int, metavar="SEED",
                        help="print the model of one seed and stop")
    args = parser.parse_args()
    MEMORY_LIMIT = args.memory_limit << 20
    BUFFERS_DIFFER = args.buffers_differ
    TIMEOUT = args.timeout
    make = rows_case if args.rows else random_case

    if args.show is not None:
        case = make(args.show)
        show_case(case, [])
        return 0

    old_bin = os.path.abspath(args.old)
    new_bin = os.path.abspath(args.new)
    jobs = []
    if not args.no_corpus:
        for name in sorted(os.listdir(args.corpus)):
            with open(os.path.join(args.corpus, name), "rb") as f:
                case = corpus_case(f.read())
            if case is not None:
                jobs.append(("corpus %s" % name, case))
    corpus_count = len(jobs)

    root = tempfile.mkdtemp(prefix="diff_tables.", dir="/tmp")
    try:
        with multiprocessing.Pool(args.jobs, _init_worker, (old_bin, new_bin, root)) as pool:
            def all_jobs():
                yield from jobs
                for seed in range(args.seed, args.seed + args.count):
                    yield _random_job(seed, make)

            done = late = 0
            for label, case, result in pool.imap(_check, all_jobs(), chunksize=4):
                if result == "late":
                    late += 1
                    print("both builds ran out of time or room on %s" % label)
                elif result is not None:
                    pool.terminate()
                    print("difference in %s" % label)
                    if args.reduce:
                        scratch = tempfile.mkdtemp(prefix="reduce", dir=root)
                        case = reduce_case(old_bin, new_bin, case, scratch)
                        result = compare(old_bin, new_bin, case, scratch)
                    show_case(case, result)
                    return 1
                done += 1
        print("%d corpus inputs and %d models: no difference (%d cut off in both)"
              % (corpus_count, done - corpus_count, late))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
