#!/usr/bin/env bash
# Time and peak memory of tarnflux-export on the transport family at 10^5
# and 10^6 terms, to CPLEX LP and to free MPS, beside lp_solve reading the
# same lp model and stopping (`-parse_only`): the reader is lp_solve's, and
# it sets most of the cost.
#
#   bench/export.sh [TARNFLUX [TARNFLUX_EXPORT]]
#
# The binaries default to build/tarnflux and build/export/tarnflux-export.
# Needs /usr/bin/time (Debian package `time`) and lp_solve. Prints one line
# a command and size: the best wall time of 3 runs and the largest peak RSS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarnflux=${1:-$root/build/tarnflux}
exporter=${2:-$root/build/export/tarnflux-export}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # LABEL COMMAND...: best of 3 wall times, largest RSS
  local label=$1 best="" rss=0
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
    read -r wall kb <"$work/time"
    if [ -z "$best" ] || awk "BEGIN { exit !($wall < $best) }"; then best=$wall; fi
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  printf '%-34s %8s s %10s KB\n' "$label" "$best" "$rss"
}

for terms in 1e5 1e6; do
  python3 "$root/bench/gen_models.py" transport "$terms" "$work" >/dev/null
  model=$(ls "$work"/transport-*.ixm)
  "$tarnflux" "$model" "$work/model.lp"
  size=$(wc -c <"$work/model.lp")
  echo "== transport $(basename "$model" .ixm), $terms terms, lp model $size bytes"
  measure "lp_solve -parse_only (reading)" lp_solve -S1 -parse_only "$work/model.lp"
  measure "tarnflux-export --to lp" "$exporter" "$work/model.lp" "$work/out.lp"
  measure "tarnflux-export --to freemps" "$exporter" --to freemps "$work/model.lp" "$work/out.mps"
  rm -f "$work"/transport-* "$work"/model.lp "$work"/out.*
done
