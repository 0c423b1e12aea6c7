#!/usr/bin/env bash
# Peak memory of one translation. The lp model streams out through a fixed
# buffer, so a model that expands to 10^8 terms runs in the memory of its
# declarations plus a few MB, however long the output.
#
#   bench/peak_memory.sh [BINARY]
#
# BINARY defaults to $BUILD/tarnflux (BUILD defaults to build/), built first
# in Release; when that folder holds another build type, build-peak-memory/
# is used instead. Needs /usr/bin/time (Debian package `time`). The same
# declarations (10^4 constants) are translated three times: with no term,
# with 10^6 terms and with 10^8 terms, the lp model going to /dev/null; the
# 10^8 run takes about a minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -x /usr/bin/time ]; then
  echo "peak_memory.sh: needs /usr/bin/time (apt-get install time)" >&2
  exit 1
fi

bin=${1:-}
if [ -z "$bin" ]; then
  build=${BUILD:-$root/build}
  flags=()
  if [ -f "$build/CMakeCache.txt" ] &&
     ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
    build=$root/build-peak-memory
  fi
  # A folder of its own needs no test framework.
  [ -f "$build/CMakeCache.txt" ] || flags=(-DTARNFLUX_TESTS=OFF)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${flags[@]}" >/dev/null
  cmake --build "$build" --target tarnflux -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
  bin=$build/tarnflux
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rows x 10^4 terms, each a constant times a variable with two subscripts.
model() {
  cat <<EOF
index: i = 1:$1
index: j = 1:10000
const: w[j] = {1 + j / 10000}
max: Sum([i, j]; w[j] x[i, j]);
EOF
}

printf '%-12s %14s %10s\n' terms "peak RSS (KB)" seconds
for rows in 0 100 10000; do
  model "$rows" >"$work/m.ixm"
  # -q: the variables are not declared, and 10^8 warnings are not the point.
  /usr/bin/time -v -o "$work/time" "$bin" -q "$work/m.ixm" /dev/null
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time")
  wall=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  seconds=$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  printf '%-12s %14s %10s\n' $((rows * 10000)) "$rss" "$seconds"
done
