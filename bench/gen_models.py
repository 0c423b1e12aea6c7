#!/usr/bin/env python3
"""Writes one benchmark model twice, in ixm and in GNU MathProg, for a size.

Both texts hold the same linear program, with every number given as a
formula of the indexes so that a model of ten million terms is a few lines.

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

A term is one variable occurrence in the lp model. For a wanted number of
terms T the sizes are: transport I = J = round(sqrt(T/3)); multi K =
round((T/16)^(1/3)), I = J = 2K.

Usage:
  gen_models.py FAMILY TERMS OUTDIR      writes OUTDIR/FAMILY-TERMS.ixm, .mod
  gen_models.py FAMILY TERMS OUTDIR --dims I J [K]
Sizes may be written 1e6 or 1000000.
"""

import argparse
import math
import os
import sys

FAMILIES = ("transport", "multi")


def dims_for(family, terms):
    """The index sizes whose model has about `terms` terms."""
    if family == "transport":
        n = max(2, round(math.sqrt(terms / 3)))
        return (n, n)
    k = max(2, round((terms / 16) ** (1 / 3)))
    return (2 * k, 2 * k, k)


def term_count(family, dims):
    if family == "transport":
        i, j = dims
        return 3 * i * j
    i, j, k = dims
    return 4 * i * j * k


def capacity_base(i_size, j_size, k_size):
    return -(-k_size * (i_size + j_size + k_size) ** 2 // (i_size * j_size))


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
s.t.
ForAll([i]; Sum([j]; x[i,j]) <= supply[i]);
ForAll([j]; Sum([i]; x[i,j]) >= demand[j]);
"""


def transport_mod(i_size, j_size):
    return f"""\
/* Transportation: {i_size} sources, {j_size} sinks, data as formulas of the indexes. */
param I := {i_size};
param J := {j_size};
set S := 1..I;
set D := 1..J;
param cost{{i in S, j in D}} := 1 + (i-j)^2;
param supply{{i in S}} := J + i;
param demand{{j in D}} := I + J + 1 - j;
var x{{i in S, j in D}} >= 0;
minimize total: sum{{i in S, j in D}} cost[i,j] * x[i,j];
s.t. sup{{i in S}}: sum{{j in D}} x[i,j] <= supply[i];
s.t. dem{{j in D}}: sum{{i in S}} x[i,j] >= demand[j];
end;
"""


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


def model_texts(family, dims):
    """(ixm text, MathProg text) of the family at the given sizes."""
    if family == "transport":
        i_size, j_size = dims
        return transport_ixm(i_size, j_size), transport_mod(i_size, j_size)
    return multi_ixm(*dims), multi_mod(*dims)


def write_models(family, terms, outdir, dims=None):
    """Writes both models; returns (ixm path, mod path, dims)."""
    if family not in FAMILIES:
        raise ValueError(f"unknown family {family!r}")
    dims = tuple(dims) if dims else dims_for(family, terms)
    want = 2 if family == "transport" else 3
    if len(dims) != want:
        raise ValueError(f"{family} takes {want} sizes")
    if dims[0] < dims[1]:
        raise ValueError("the model needs at least as many sources as sinks (I >= J)")
    os.makedirs(outdir, exist_ok=True)
    stem = os.path.join(outdir, f"{family}-{'x'.join(map(str, dims))}")
    ixm, mod = model_texts(family, dims)
    with open(stem + ".ixm", "w") as f:
        f.write(ixm)
    with open(stem + ".mod", "w") as f:
        f.write(mod)
    return stem + ".ixm", stem + ".mod", dims


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("family", choices=FAMILIES)
    parser.add_argument("terms", type=float, help="wanted number of terms, such as 1e6")
    parser.add_argument("outdir")
    parser.add_argument("--dims", type=int, nargs="+", help="index sizes I J [K] instead of a term count")
    args = parser.parse_args()
    ixm, mod, dims = write_models(args.family, int(args.terms), args.outdir, args.dims)
    print(f"{ixm}\n{mod}\nsizes {' '.join(map(str, dims))}, {term_count(args.family, dims)} terms")


if __name__ == "__main__":
    sys.exit(main())
