#!/usr/bin/env python3
"""Writes one benchmark model twice, in ixm and in GNU MathProg, for a size.

Both texts hold the same linear program. The families without data give
every number as a formula of the indexes, so that a model of ten million
terms is a few lines; the data-driven families read their tables from a data
file (one number a line) that the generator writes beside the ixm model, and
the MathProg twin carries the same numbers in its data section.

Families:
  transport  I sources, J sinks (I >= J): x[i,j] >= 0,
             cost[i,j] = 1 + (i-j)^2, supply[i] = J + i,
             demand[j] = I + J + 1 - j; minimise the total cost subject to
             one supply row (<=) per source and one demand row (>=) per sink.
             Terms in the lp model: 3*I*J (objective and both row sets).
  multi      multi-commodity transportation over i, j and K commodities k:
             cost[i,j,k] = 1 + k*(i-j)^2, supply[i,k] = J + i + k,
             demand[j,k] = I + J + 1 - j + k, and one joint capacity row per
             arc, sum over k of x[i,j,k] <= cap[i,j] = C + i + j, where the
             constant C = ceil(K*(I+J+K)^2/(I*J)) keeps the model feasible
             (the proportional shipment fits) while the cheap arcs near the
             diagonal stay bound. Terms: 4*I*J*K.
  triangular capacitated lot sizing over T periods: y[t,u] (u = t..T) is
             made in period t for the demand of period u, z[t] the share of
             the setup of period t; cost[t] = 10 + (2t-T-1)^2 (cheap in the
             middle of the horizon), hold = T per unit and period, setup =
             2*T^2, demand[u] = 10 + u, cap[t] = ceil(0.6*(T+21)) (a fifth
             above the largest cumulative need per period, so the cheap
             periods run full). Minimise the making, holding and setup cost
             subject to a demand row (=) per period u over t = 1..u, a
             capacity row (<=) per period t over u = t..T, and a setup row
             y[t,u] - demand[u] z[t] <= 0 per pair. Terms: 2.5*T*(T+1) + T
             (objective T*(T+1)/2 + T, the two row sets T*(T+1)/2 each, the
             setup rows two a pair).
  masked     assignment of W workers to J jobs (W >= J) over the pairs that
             a 0/1 table ok[w,j] allows, read from the data file; about two
             thirds of the pairs are allowed (a seeded pseudo-random
             pattern), and always (w, (w-1) mod J + 1), which puts every
             worker in a row and the diagonal in every job; cost
             c[w,j] = 1 + (w+j-J-1)^2 (cheap on the anti-diagonal, which the
             mask cuts). Each worker takes at most one job (<=), each job
             exactly one worker (=); the objective and both row sets are
             Sums of If(ok[w,j]; ...). The ixm model declares x over all
             pairs, the MathProg one over the allowed pairs, as each
             language is written. Terms: 3*A, A the number of allowed pairs
             (about 2/3*W*J + J/3).
  data       the transportation model with cost[i,j], supply[i] and
             demand[j] all read from the data file (row by row, then the
             supplies, then the demands): seeded pseudo-random numbers with
             three decimals, cost in [1, 66.535], demand in [10, 75.535],
             supply at least 1.25*75.535*J/I, so that supply covers demand.
             Terms: 3*I*J.

A term is one variable occurrence in the lp model. For a wanted number of
terms N the sizes are: transport and data I = J = round(sqrt(N/3)); multi
K = round((N/16)^(1/3)), I = J = 2K; triangular T with 2.5*T^2 + 3.5*T = N;
masked W = J = round(sqrt(N/2)).

The data file of the families masked and data is named in the model's
`input:` statement by its base name, and a data file name is read relative
to the folder tarnflux runs in: run tarnflux in OUTDIR.

Usage:
  gen_models.py FAMILY TERMS OUTDIR      writes OUTDIR/FAMILY-SIZES.ixm, .mod
                                         (and .dat for masked and data)
  gen_models.py FAMILY 0 OUTDIR --dims I J [K]
Sizes may be written 1e6 or 1000000.
"""

import argparse
import array
import math
import os
import random
import sys

FAMILIES = ("transport", "multi", "triangular", "masked", "data")
# Names of the index sizes, in the order of --dims.
SIZE_NAMES = {
    "transport": ("I", "J"),
    "multi": ("I", "J", "K"),
    "triangular": ("T",),
    "masked": ("W", "J"),
    "data": ("I", "J"),
}
# Families whose model reads a data file.
DATA_FAMILIES = ("masked", "data")


def dims_for(family, terms):
    """The index sizes whose model has about `terms` terms."""
    if family in ("transport", "data"):
        n = max(2, round(math.sqrt(terms / 3)))
        return (n, n)
    if family == "triangular":
        return (max(2, round((math.sqrt(12.25 + 10 * terms) - 3.5) / 5)),)
    if family == "masked":
        n = max(2, round(math.sqrt(terms / 2)))
        return (n, n)
    k = max(2, round((terms / 16) ** (1 / 3)))
    return (2 * k, 2 * k, k)


def term_count(family, dims):
    """The exact number of terms of the lp model."""
    if family in ("transport", "data"):
        i, j = dims
        return 3 * i * j
    if family == "triangular":
        (t,) = dims
        return 5 * t * (t + 1) // 2 + t
    if family == "masked":
        return 3 * mask_bits(*dims).count(b"1")
    i, j, k = dims
    return 4 * i * j * k


def capacity_base(i_size, j_size, k_size):
    return -(-k_size * (i_size + j_size + k_size) ** 2 // (i_size * j_size))


# The rows of both transportation models, in ixm and in MathProg.
TRANSPORT_ROWS_IXM = """\
s.t.
ForAll([i]; Sum([j]; x[i,j]) <= supply[i]);
ForAll([j]; Sum([i]; x[i,j]) >= demand[j]);
"""
TRANSPORT_ROWS_MOD = """\
var x{i in S, j in D} >= 0;
minimize total: sum{i in S, j in D} cost[i,j] * x[i,j];
s.t. sup{i in S}: sum{j in D} x[i,j] <= supply[i];
s.t. dem{j in D}: sum{i in S} x[i,j] >= demand[j];
"""


def transport_sets(i_size, j_size):
    return f"param I := {i_size};\nparam J := {j_size};\nset S := 1..I;\nset D := 1..J;\n"


def transport_ixm(i_size, j_size):
    # Subtraction and the parenthesised square keep clear of the leading
    # product grouping of the language: no run of '*' or '/' starts a value.
    return f"""\
# Transportation: {i_size} sources, {j_size} sinks, data as formulas of the indexes.
index: i = 1:{i_size}
index: j = 1:{j_size}
const: cost[i, j] = {{1 + (i-j)*(i-j)}}
const: supply[i] = {{{j_size} + i}}
const: demand[j] = {{{i_size} + {j_size} + 1 - j}}
var: x[i, j]
min: Sum([i, j]; cost[i,j] * x[i,j]);
""" + TRANSPORT_ROWS_IXM


def transport_mod(i_size, j_size):
    return f"""\
/* Transportation: {i_size} sources, {j_size} sinks, data as formulas of the indexes. */
""" + transport_sets(i_size, j_size) + """\
param cost{i in S, j in D} := 1 + (i-j)^2;
param supply{i in S} := J + i;
param demand{j in D} := I + J + 1 - j;
""" + TRANSPORT_ROWS_MOD + "end;\n"


def multi_ixm(i_size, j_size, k_size):
    c = capacity_base(i_size, j_size, k_size)
    # `1 + (i-j)*(i-j)*k`: the product run follows a '+', so it groups left
    # to right as usual.
    return f"""\
# Multi-commodity transportation: {i_size} sources, {j_size} sinks, {k_size} commodities.
index: i = 1:{i_size}
index: j = 1:{j_size}
index: k = 1:{k_size}
const: cost[i, j, k] = {{1 + (i-j)*(i-j)*k}}
const: supply[i, k] = {{{j_size} + i + k}}
const: demand[j, k] = {{{i_size} + {j_size} + 1 - j + k}}
const: cap[i, j] = {{{c} + i + j}}
var: x[i, j, k]
min: Sum([i, j, k]; cost[i,j,k] * x[i,j,k]);
s.t.
ForAll([i, k]; Sum([j]; x[i,j,k]) <= supply[i,k]);
ForAll([j, k]; Sum([i]; x[i,j,k]) >= demand[j,k]);
ForAll([i, j]; Sum([k]; x[i,j,k]) <= cap[i,j]);
"""


def multi_mod(i_size, j_size, k_size):
    c = capacity_base(i_size, j_size, k_size)
    return f"""\
/* Multi-commodity transportation: {i_size} sources, {j_size} sinks, {k_size} commodities. */
param I := {i_size};
param J := {j_size};
param K := {k_size};
set S := 1..I;
set D := 1..J;
set C := 1..K;
param cost{{i in S, j in D, k in C}} := 1 + k*(i-j)^2;
param supply{{i in S, k in C}} := J + i + k;
param demand{{j in D, k in C}} := I + J + 1 - j + k;
param cap{{i in S, j in D}} := {c} + i + j;
var x{{i in S, j in D, k in C}} >= 0;
minimize total: sum{{i in S, j in D, k in C}} cost[i,j,k] * x[i,j,k];
s.t. sup{{i in S, k in C}}: sum{{j in D}} x[i,j,k] <= supply[i,k];
s.t. dem{{j in D, k in C}}: sum{{i in S}} x[i,j,k] >= demand[j,k];
s.t. arc{{i in S, j in D}}: sum{{k in C}} x[i,j,k] <= cap[i,j];
end;
"""


def lot_capacity(t_size):
    # ceil(0.6*(T+21)). The demands 10 + u of periods 1..p need 10 + (p+1)/2
    # a period, most at p = T; a fifth above that keeps the model feasible
    # while the cheap periods in the middle still run full.
    return -(-3 * (t_size + 21) // 5)


def triangular_ixm(t_size):
    # The unit cost is an expression in parentheses, so it is worked out per
    # term; hold * (u - t) follows a '+', so it groups as usual.
    return f"""\
# Capacitated lot sizing over {t_size} periods: y[t,u] is made in period t for the demand of period u.
index: t = 1:{t_size}
index: u = 1:{t_size}
const: hold = {t_size}
const: setup = {2 * t_size * t_size}
const: cost[t] = {{10 + (2*t-{t_size + 1})*(2*t-{t_size + 1})}}
const: demand[u] = {{10 + u}}
const: cap[t] = {{{lot_capacity(t_size)}}}
var: y[t, u = t:{t_size}]
var: z[t]
min: Sum([t, u = t:{t_size}]; (cost[t] + hold * (u - t)) y[t,u]) + Sum([t]; setup z[t]);
s.t.
ForAll([u]; Sum([t = 1:u]; y[t,u]) = demand[u]);
ForAll([t]; Sum([u = t:{t_size}]; y[t,u]) <= cap[t]);
ForAll([t, u = t:{t_size}]; y[t,u] - demand[u] z[t] <= 0);
"""


def triangular_mod(t_size):
    return f"""\
/* Capacitated lot sizing over {t_size} periods: y[t,u] is made in period t for the demand of period u. */
param T := {t_size};
set P := 1..T;
param hold := T;
param setup := 2*T*T;
param cost{{t in P}} := 10 + (2*t-T-1)^2;
param demand{{u in P}} := 10 + u;
param cap{{t in P}} := {lot_capacity(t_size)};
var y{{t in P, u in t..T}} >= 0;
var z{{t in P}} >= 0;
minimize total: sum{{t in P, u in t..T}} (cost[t] + hold*(u-t)) * y[t,u] + sum{{t in P}} setup * z[t];
s.t. dem{{u in P}}: sum{{t in 1..u}} y[t,u] = demand[u];
s.t. capacity{{t in P}}: sum{{u in t..T}} y[t,u] <= cap[t];
s.t. setup_row{{t in P, u in t..T}}: y[t,u] - demand[u] * z[t] <= 0;
end;
"""


# Byte to mask value: below 171 of 256 (two thirds) the pair is allowed.
MASK_OF_BYTE = bytes(ord("1") if b < 171 else ord("0") for b in range(256))


def mask_bits(w_size, j_size):
    """ok[w,j] row by row, one byte b'0' or b'1' per pair."""
    rng = random.Random(w_size * 1000003 + j_size)
    bits = bytearray(rng.randbytes(w_size * j_size).translate(MASK_OF_BYTE))
    # Pair (w, (w-1) mod J + 1): every worker has a job, and the diagonal
    # assigns every job.
    for w in range(w_size):
        bits[w * j_size + w % j_size] = ord("1")
    return bits


def one_per_line(values):
    """b'v\\nv\\n...' of a bytes of one-character values, without a loop in Python."""
    out = bytearray(2 * len(values))
    out[0::2] = values
    out[1::2] = b"\n" * len(values)
    return out


def spaced(values):
    """b'v v v' of a bytes of one-character values."""
    out = bytearray(b" " * (2 * len(values) - 1))
    out[0::2] = values
    return out


def masked_ixm(w_size, j_size, data_name):
    return f"""\
# Assignment of {w_size} workers to {j_size} jobs over the pairs that the 0/1 table ok allows.
input: {data_name}
index: w = 1:{w_size}
index: j = 1:{j_size}
const: ok[w, j]
const: c[w, j] = {{1 + (w+j-{j_size + 1})*(w+j-{j_size + 1})}}
var: x[w, j]
min: Sum([w, j]; If(ok[w,j]; c[w,j] x[w,j]));
s.t.
ForAll([w]; Sum([j]; If(ok[w,j]; x[w,j])) <= 1);
ForAll([j]; Sum([w]; If(ok[w,j]; x[w,j])) = 1);
"""


def masked_mod_head(w_size, j_size):
    return f"""\
/* Assignment of {w_size} workers to {j_size} jobs over the pairs that the 0/1 table ok allows. */
param W := {w_size};
param J := {j_size};
set Workers := 1..W;
set Jobs := 1..J;
param ok{{Workers, Jobs}};
param c{{w in Workers, j in Jobs}} := 1 + (w+j-J-1)^2;
var x{{w in Workers, j in Jobs: ok[w,j]}} >= 0;
minimize total: sum{{w in Workers, j in Jobs: ok[w,j]}} c[w,j] * x[w,j];
s.t. worker{{w in Workers}}: sum{{j in Jobs: ok[w,j]}} x[w,j] <= 1;
s.t. job{{j in Jobs}}: sum{{w in Workers: ok[w,j]}} x[w,j] = 1;
data;
"""


def write_masked(w_size, j_size, ixm_path, mod_path, data_path):
    bits = mask_bits(w_size, j_size)
    with open(ixm_path, "w") as f:
        f.write(masked_ixm(w_size, j_size, os.path.basename(data_path)))
    with open(data_path, "wb") as f:
        f.write(f"# ok[w,j] of {w_size} workers and {j_size} jobs, row by row\n".encode())
        f.write(one_per_line(bits))
    with open(mod_path, "wb") as f:
        f.write(masked_mod_head(w_size, j_size).encode())
        f.write(b"param ok : " + " ".join(map(str, range(1, j_size + 1))).encode() + b" :=\n")
        for w in range(w_size):
            f.write(b"%d " % (w + 1) + spaced(bits[w * j_size:(w + 1) * j_size]) + b"\n")
        f.write(b";\nend;\n")


def thousandths(offset, values):
    """The texts of (offset + v) / 1000 with three decimals, for v of `values`
    in 0..65535, through a table: ten million numbers take a second."""
    table = [f"{n // 1000}.{n % 1000:03d}" for n in range(offset, offset + 65536)]
    return [table[v] for v in values]


def random_thousandths(rng, count):
    """`count` pseudo-random numbers in 0..65535 from the seeded `rng`."""
    values = array.array("H")
    values.frombytes(rng.randbytes(2 * count))
    if sys.byteorder == "big":
        values.byteswap()
    return values


def transport_data(i_size, j_size):
    """(costs row by row, supplies, demands) as texts with three decimals."""
    rng = random.Random(i_size * 1000003 + j_size + 1)
    costs = thousandths(1000, random_thousandths(rng, i_size * j_size))
    demands = thousandths(10000, random_thousandths(rng, j_size))
    # In thousandths, 1.25 times the largest demand of all sinks spread over
    # the sources: every supply is at least that.
    base = -(-125 * 75535 * j_size // (100 * i_size))
    supplies = thousandths(base, random_thousandths(rng, i_size))
    return costs, supplies, demands


def data_ixm(i_size, j_size, data_name):
    return f"""\
# Transportation: {i_size} sources, {j_size} sinks, costs, supplies and demands from a data file.
input: {data_name}
index: i = 1:{i_size}
index: j = 1:{j_size}
const: cost[i, j]
const: supply[i]
const: demand[j]
var: x[i, j]
min: Sum([i, j]; cost[i,j] x[i,j]);
""" + TRANSPORT_ROWS_IXM


def data_mod_head(i_size, j_size):
    return f"""\
/* Transportation: {i_size} sources, {j_size} sinks, costs, supplies and demands in the data section. */
""" + transport_sets(i_size, j_size) + """\
param cost{S, D};
param supply{S};
param demand{D};
""" + TRANSPORT_ROWS_MOD + "data;\n"


def write_data(i_size, j_size, ixm_path, mod_path, data_path):
    costs, supplies, demands = transport_data(i_size, j_size)
    with open(ixm_path, "w") as f:
        f.write(data_ixm(i_size, j_size, os.path.basename(data_path)))
    with open(data_path, "w") as f:
        f.write(f"# cost[i,j] of {i_size} sources and {j_size} sinks, row by row\n")
        f.write("\n".join(costs))
        f.write("\n# supply[i]\n")
        f.write("\n".join(supplies))
        f.write("\n# demand[j]\n")
        f.write("\n".join(demands))
        f.write("\n")
    with open(mod_path, "w") as f:
        f.write(data_mod_head(i_size, j_size))
        f.write("param cost : " + " ".join(map(str, range(1, j_size + 1))) + " :=\n")
        for i in range(i_size):
            f.write(f"{i + 1} " + " ".join(costs[i * j_size:(i + 1) * j_size]) + "\n")
        f.write(";\nparam supply :=\n")
        f.write("".join(f"{i + 1} {v}\n" for i, v in enumerate(supplies)))
        f.write(";\nparam demand :=\n")
        f.write("".join(f"{j + 1} {v}\n" for j, v in enumerate(demands)))
        f.write(";\nend;\n")


def model_texts(family, dims):
    """(ixm text, MathProg text) of a family without a data file."""
    if family == "transport":
        return transport_ixm(*dims), transport_mod(*dims)
    if family == "triangular":
        return triangular_ixm(*dims), triangular_mod(*dims)
    return multi_ixm(*dims), multi_mod(*dims)


def check_dims(family, dims):
    want = len(SIZE_NAMES[family])
    if len(dims) != want:
        raise ValueError(f"{family} takes {want} size(s): {' '.join(SIZE_NAMES[family])}")
    if min(dims) < 1:
        raise ValueError("every size must be at least 1")
    if family in ("transport", "multi") and dims[0] < dims[1]:
        raise ValueError("the model needs at least as many sources as sinks (I >= J)")
    if family == "masked" and dims[0] < dims[1]:
        raise ValueError("the model needs at least as many workers as jobs (W >= J)")


def write_models(family, terms, outdir, dims=None):
    """Writes both models (and the data file of a data-driven family);
    returns (ixm path, mod path, dims)."""
    if family not in FAMILIES:
        raise ValueError(f"unknown family {family!r}")
    dims = tuple(dims) if dims else dims_for(family, terms)
    check_dims(family, dims)
    os.makedirs(outdir, exist_ok=True)
    stem = os.path.join(outdir, f"{family}-{'x'.join(map(str, dims))}")
    ixm, mod = stem + ".ixm", stem + ".mod"
    if family == "masked":
        write_masked(*dims, ixm, mod, stem + ".dat")
    elif family == "data":
        write_data(*dims, ixm, mod, stem + ".dat")
    else:
        ixm_text, mod_text = model_texts(family, dims)
        with open(ixm, "w") as f:
            f.write(ixm_text)
        with open(mod, "w") as f:
            f.write(mod_text)
    return ixm, mod, dims


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("family", choices=FAMILIES)
    parser.add_argument("terms", type=float, help="wanted number of terms, such as 1e6")
    parser.add_argument("outdir")
    parser.add_argument("--dims", type=int, nargs="+",
                        help="index sizes instead of a term count: I J [K], T, or W J")
    args = parser.parse_args()
    try:
        ixm, mod, dims = write_models(args.family, int(args.terms), args.outdir, args.dims)
    except ValueError as e:
        parser.error(str(e))
    print(f"{ixm}\n{mod}\nsizes {' '.join(map(str, dims))}, {term_count(args.family, dims)} terms")


if __name__ == "__main__":
    sys.exit(main())
