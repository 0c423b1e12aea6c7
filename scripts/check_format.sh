#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format
# says; prints what clang-format would change.
#
#     scripts/check_format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check_format.sh: needs clang-format (apt-get install clang-format)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cc' '*.h')
if ! "$format" --dry-run --Werror "${files[@]}"; then
  echo "check_format.sh: run $format -i on the files above" >&2
  exit 1
fi
echo "every C++ file is formatted"
