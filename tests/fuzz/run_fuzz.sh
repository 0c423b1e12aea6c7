#!/usr/bin/env bash
# Builds the fuzz target with clang and fuzzes for SECONDS, starting from the
# committed corpus and regressions; fails on any finding (crash, sanitizer
# report, timeout, leak, out-of-memory).
#
#   tests/fuzz/run_fuzz.sh SECONDS [BUILD_DIR]
#
# BUILD_DIR defaults to $FUZZ_BUILD, else build-fuzz/ in the project. The
# compiler is $FUZZ_CXX, else clang++-14, else clang++ (Debian: clang-14 and
# libclang-rt-14-dev). FUZZ_JOBS=N runs N fuzzing processes side by side.
# New inputs go to a scratch folder, never into the committed corpus; inputs
# that fail are kept in BUILD_DIR/findings/.
set -euo pipefail

seconds=${1:?usage: run_fuzz.sh SECONDS [BUILD_DIR]}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-${FUZZ_BUILD:-$root/build-fuzz}}
mkdir -p "$build"
build=$(cd "$build" && pwd)  # the fuzzer runs from a scratch folder
jobs=${FUZZ_JOBS:-1}
cxx=${FUZZ_CXX:-}
if [ -z "$cxx" ]; then
  cxx=$(command -v clang++-14 || command -v clang++ || true)
fi
if [ -z "$cxx" ]; then
  echo "run_fuzz.sh: needs clang (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/findings"

echo "== building the fuzz target in $build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTARNFLUX_FUZZ=ON -DTARNFLUX_TESTS=OFF -DTARNFLUX_WERROR=ON &&
       cmake --build "$build" --target tarnflux_fuzz -j "$(nproc 2>/dev/null || echo 2)"; } \
     >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "run_fuzz.sh: the fuzz target does not build" >&2
  exit 1
fi
fuzzer=$build/tests/fuzz/tarnflux_fuzz
findings=$build/findings

options=(-max_len=12288 -timeout=10 -dict="$root/tests/fuzz/ixm.dict" -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$work/findings/")
corpora=("$work/corpus" "$root/tests/fuzz/corpus" "$root/tests/fuzz/regressions")

status=0
# The harness works in a folder it makes under TMPDIR; a crash leaves that
# folder behind, so it goes into the scratch folder too.
export TMPDIR=$work
echo "== every committed input once"
"$fuzzer" "${options[@]}" -runs=0 "${corpora[@]:1}" </dev/null >"$work/replay.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  echo "== fuzzing for ${seconds}s with $jobs process(es)"
  if [ "$jobs" -gt 1 ]; then
    # Each job logs to fuzz-N.log in the current folder; the parent copies
    # every finished log to its own output.
    (cd "$work" && "$fuzzer" "${options[@]}" -max_total_time="$seconds" -jobs="$jobs" \
      -workers="$jobs" "${corpora[@]}" </dev/null >"$work/fuzz.log" 2>&1) || status=$?
  else
    "$fuzzer" "${options[@]}" -max_total_time="$seconds" "${corpora[@]}" \
      </dev/null >"$work/fuzz.log" 2>&1 || status=$?
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$work/fuzz.log" || true
  log=$work/fuzz.log
else
  log=$work/replay.log
fi

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  mkdir -p "$findings"
  cp -p "$work"/findings/* "$findings"/ 2>/dev/null || true
  grep -E -A40 '^==[0-9]+==|^SUMMARY|ALARM' "$log" | head -120 || tail -60 "$log"
  echo "run_fuzz.sh: FINDING (status $status); inputs kept in $findings/" >&2
  exit 1
fi
echo "== no finding"
