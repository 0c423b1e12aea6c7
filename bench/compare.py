#!/usr/bin/env python3
"""Times tarnflux against glpsol's translation of the same model, against
`cat` of tarnflux's output (the I/O floor), and against floor_transport,
size by size.

For each family and size the ixm and MathProg models are generated
(gen_models.py), then the four commands run in turn, alternating, several
times:

  tarnflux model.ixm out.lp
  glpsol --check --wlp glpsol.lp --math model.mod
  cat out.lp > copy.lp
  floor_transport I J floor.lp

each under `/usr/bin/time -v` for its peak resident memory. Printed per size:
the median wall time of each, peak memory (the largest of the runs), output
bytes, time per term, and the ratios glpsol/tarnflux (time and memory) and
tarnflux/cat.

floor_transport (floor_transport.cc beside this) writes the lp model of the
transportation family and nothing else, byte for byte as tarnflux does
(checked once per size), from tables made in advance: about the least
time in which those bytes can be written. Its columns:
"floor", its median wall time; "floor of", the model it wrote; "tf/floor",
tarnflux's time over it. In a transport row the floor wrote that row's own
model. In a row of another family it wrote the transportation model of the
same wanted size (the same --sizes entry, dims as gen_models.py gives them
for transport), so its tf/floor is tarnflux on that family over the
transport floor at that size, which is the ratio the speed targets use.

The ratios of one run of this script are what count; absolute
times vary between machines.

tarnflux is built in Release into --build (default build-bench beside this
folder) unless --tarnflux names a binary; floor_transport is compiled there
by one g++ line ($CXX if set) unless --floor names a binary.

Every command runs in the working folder, where the models and the data
files of the data-driven families lie.

Examples:
  compare.py                                   # every family, 1e4 .. 1e6
  compare.py --sizes 1e6,1e7 --families transport --runs 3
  compare.py --tarnflux /path/to/tarnflux --markdown
  compare.py --families transport --sizes 1e7 --floor build/bench/floor_transport
"""

import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_models  # noqa: E402


def build_tarnflux(build_dir):
    repo = os.path.dirname(HERE)
    subprocess.run(["cmake", "-S", repo, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DTARNFLUX_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    # At most four jobs: the machine is shared.
    jobs = str(min(4, os.cpu_count() or 2))
    subprocess.run(["cmake", "--build", build_dir, "-j", jobs, "--target", "tarnflux"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "tarnflux")


def build_floor(build_dir):
    """Compiles floor_transport.cc into `build_dir`; it needs no library."""
    os.makedirs(build_dir, exist_ok=True)
    binary = os.path.join(build_dir, "floor_transport")
    cxx = os.environ.get("CXX", "g++")
    subprocess.run([cxx, "-std=c++20", "-O2", "-static", "-o", binary,
                    os.path.join(HERE, "floor_transport.cc")], check=True)
    return binary


def timed(cmd, workdir, stdout_path=None):
    """Runs `cmd` in `workdir` under /usr/bin/time -v: (wall seconds, peak RSS
    in KiB, cpu seconds, standard error). The models' data files are named
    relative to that folder."""
    report = os.path.join(workdir, "time.txt")
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v", "-o", report] + cmd, stdout=out,
                              stderr=subprocess.PIPE, cwd=workdir)
        wall = time.perf_counter() - start
    finally:
        if stdout_path:
            out.close()
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed ({done.returncode}):\n{done.stderr.decode()[:2000]}")
    fields = {}
    with open(report) as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            fields[key] = value
    rss = int(fields["Maximum resident set size (kbytes)"])
    cpu = float(fields["User time (seconds)"]) + float(fields["System time (seconds)"])
    return wall, rss, cpu, done.stderr


def measure(family, terms, tarnflux, floor, workdir, runs, skip_glpsol):
    ixm, mod, dims = gen_models.write_models(family, terms, workdir)
    ours = os.path.join(workdir, "tarnflux.lp")
    theirs = os.path.join(workdir, "glpsol.lp")
    copy = os.path.join(workdir, "copy.lp")
    floors = os.path.join(workdir, "floor.lp")
    # The transportation model of this family's size, or of the same wanted
    # size for another family.
    floor_dims = dims if family == "transport" else gen_models.dims_for("transport", terms)
    # Each run writes a new file: overwriting the last run's output, whose
    # pages the kernel may still be writing back, would charge that wait to
    # whichever command comes next.
    def fresh(path):
        if os.path.exists(path):
            os.remove(path)
        return path

    tools = {
        "tarnflux": lambda: timed([tarnflux, ixm, fresh(ours)], workdir),
        "glpsol": lambda: timed(["glpsol", "--check", "--wlp", fresh(theirs), "--math", mod],
                                workdir),
        "cat": lambda: timed(["cat", ours], workdir, stdout_path=fresh(copy)),
        "floor": lambda: timed([floor] + [str(d) for d in floor_dims] + [fresh(floors)], workdir),
    }
    if skip_glpsol:
        del tools["glpsol"]
    samples = {name: [] for name in tools}
    # tarnflux first, so that cat always has an output to copy.
    warnings = timed([tarnflux, ixm, ours], workdir)[3]
    if warnings:
        raise RuntimeError(f"tarnflux wrote diagnostics:\n{warnings.decode()[:2000]}")
    # The floor counts only while it writes the very bytes of tarnflux.
    timed([floor] + [str(d) for d in floor_dims] + [floors], workdir)
    if family == "transport" and not filecmp.cmp(ours, floors, shallow=False):
        raise RuntimeError(f"floor_transport wrote other bytes than tarnflux for {floor_dims}")
    for r in range(runs):
        order = list(tools) if r % 2 == 0 else list(reversed(tools))
        for name in order:
            samples[name].append(tools[name]())
    result = {"family": family, "dims": dims, "terms": gen_models.term_count(family, dims),
              "floor_dims": floor_dims,
              "bytes": os.path.getsize(ours),
              "glpsol_bytes": os.path.getsize(theirs) if not skip_glpsol else None}
    for name, runs_of in samples.items():
        result[name] = {
            "wall": statistics.median(s[0] for s in runs_of),
            "rss": max(s[1] for s in runs_of),
            "cpu": statistics.median(s[2] for s in runs_of),
        }
    for path in (ours, theirs, copy, floors):
        if os.path.exists(path):
            os.remove(path)
    return result


def fmt_time(s):
    return f"{s * 1000:.1f} ms" if s < 1 else f"{s:.2f} s"


def fmt_mem(kib):
    return f"{kib / 1024:.1f} MiB" if kib < 1024 * 1024 else f"{kib / 1024 / 1024:.2f} GiB"


def fmt_bytes(n):
    return f"{n / 1e6:.1f} MB" if n >= 1e6 else f"{n / 1e3:.1f} kB"


COLUMNS = ["model", "terms", "tarnflux", "glpsol", "cat", "ns/term", "tf RSS", "glpsol RSS",
           "tf bytes", "glpsol bytes", "glpsol/tf time", "tf/glpsol mem", "tf/cat", "floor",
           "floor of", "tf/floor"]


def row_of(r):
    tf, cat, floor = r["tarnflux"], r["cat"], r["floor"]
    g = r.get("glpsol")
    cells = [
        f"{r['family']} {'x'.join(map(str, r['dims']))}",
        f"{r['terms']:.2e}",
        fmt_time(tf["wall"]),
        fmt_time(g["wall"]) if g else "-",
        fmt_time(cat["wall"]),
        f"{tf['wall'] / r['terms'] * 1e9:.0f}",
        fmt_mem(tf["rss"]),
        fmt_mem(g["rss"]) if g else "-",
        fmt_bytes(r["bytes"]),
        fmt_bytes(r["glpsol_bytes"]) if g else "-",
        f"{g['wall'] / tf['wall']:.1f}x" if g else "-",
        f"{tf['rss'] / g['rss']:.2f}" if g else "-",
        f"{tf['wall'] / cat['wall']:.1f}x",
        fmt_time(floor["wall"]),
        "this model" if r["family"] == "transport" else f"transport {'x'.join(map(str, r['floor_dims']))}",
        f"{tf['wall'] / floor['wall']:.1f}x",
    ]
    return cells


def print_table(results, markdown):
    rows = [COLUMNS] + [row_of(r) for r in results]
    if markdown:
        print("| " + " | ".join(COLUMNS) + " |")
        print("|" + "|".join("---" for _ in COLUMNS) + "|")
        for row in rows[1:]:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(row[i]) for row in rows) for i in range(len(COLUMNS))]
        for row in rows:
            print("  ".join(cell.rjust(w) if i else cell.ljust(w)
                            for i, (cell, w) in enumerate(zip(row, widths))))
    if any(r["family"] != "transport" for r in results):
        print("\ntf/floor of a family other than transport: tarnflux on that family over the"
              " transport floor at the same wanted size.")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tarnflux", help="binary to time; default: build one in Release")
    parser.add_argument("--floor", help="floor_transport binary; default: compile one into --build")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build-bench"))
    parser.add_argument("--families", default=",".join(gen_models.FAMILIES),
                        help="comma-separated, of " + ", ".join(gen_models.FAMILIES) + " (default: all)")
    parser.add_argument("--sizes", default="1e4,1e5,1e6", help="wanted term counts, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="runs of each command per size")
    parser.add_argument("--big-runs", type=int, default=3, help="runs per size from 5e6 terms on")
    parser.add_argument("--no-glpsol-above", type=float, default=float("inf"),
                        help="skip glpsol for sizes above this term count")
    parser.add_argument("--workdir", help="where models and outputs go (default: a temporary folder)")
    parser.add_argument("--markdown", action="store_true", help="print the table in Markdown")
    args = parser.parse_args()
    families = args.families.split(",")
    unknown = [f for f in families if f not in gen_models.FAMILIES]
    if unknown:
        parser.error(f"unknown famil{'ies' if len(unknown) > 1 else 'y'} {', '.join(unknown)}")

    tarnflux = os.path.abspath(args.tarnflux) if args.tarnflux else build_tarnflux(args.build)
    floor = os.path.abspath(args.floor) if args.floor else build_floor(args.build)
    workdir = os.path.abspath(args.workdir or tempfile.mkdtemp(prefix="tarnflux-bench-"))
    os.makedirs(workdir, exist_ok=True)
    results = []
    failed = 0
    try:
        for family in families:
            for size in args.sizes.split(","):
                terms = int(float(size))
                runs = args.big_runs if terms >= 5e6 else args.runs
                # A size that a command cannot translate leaves its row out
                # and the other sizes still run.
                try:
                    r = measure(family, terms, tarnflux, floor, workdir, runs, terms > args.no_glpsol_above)
                except RuntimeError as e:
                    failed += 1
                    print(f"# {family} {terms:.0e}: {e}", file=sys.stderr, flush=True)
                    continue
                results.append(r)
                print(f"# {family} {terms:.0e}: tarnflux {fmt_time(r['tarnflux']['wall'])}"
                      + (f", glpsol {fmt_time(r['glpsol']['wall'])}" if "glpsol" in r else "")
                      + f", floor {fmt_time(r['floor']['wall'])}",
                      file=sys.stderr, flush=True)
    finally:
        if not args.workdir:
            shutil.rmtree(workdir, ignore_errors=True)
    print_table(results, args.markdown)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
