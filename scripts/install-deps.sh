#!/usr/bin/env bash
# Installs what the test suite needs when it is missing: the Debian packages
# (build tools, GoogleTest, the solvers, the libraries of tarnflux-export,
# vim) with apt-get, then the node
# packages of the highlighting tests with npm ci. `--ci` adds what the
# fuzzing run of .ci/run needs. Without root and without sudo it installs
# nothing: it prints the one apt-get line to run and stops with status 1.
#
#     scripts/install-deps.sh [--ci]
set -euo pipefail
cd "$(dirname "$0")/.."

ci=0
case "${1:-}" in
  "") ;;
  --ci) ci=1 ;;
  *) echo "usage: scripts/install-deps.sh [--ci]" >&2; exit 2 ;;
esac

missing=()
# need PACKAGE CHECK...: PACKAGE is missing when CHECK fails.
need() {
  local package=$1
  shift
  "$@" >/dev/null 2>&1 || missing+=("$package")
}
has() { command -v "$1"; }
vim_with_syntax() { vim --version | grep -q '+syntax'; }

need cmake has cmake
need g++ has g++
need make has make
need python3 has python3
need libgtest-dev test -f /usr/include/gtest/gtest.h
need lp-solve has lp_solve
need glpk-utils has glpsol
need coinor-cbc has cbc
# The libraries of tarnflux-export: lp_solve's reader, GLPK's and CoinUtils' writers.
need liblpsolve55-dev test -f /usr/include/lpsolve/lp_lib.h
need libglpk-dev test -f /usr/include/glpk.h
need coinor-libcoinutils-dev test -f /usr/include/coin/CoinMpsIO.hpp
need vim vim_with_syntax
need nodejs has node
need npm has npm
if [ "$ci" -eq 1 ]; then
  need clang-14 sh -c 'command -v clang++-14 || command -v clang++'
  need libclang-rt-14-dev dpkg -s libclang-rt-14-dev
  need clang-format has clang-format
fi

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    sudo=""
  elif command -v sudo >/dev/null 2>&1; then
    sudo=sudo
  else
    echo "install-deps: missing ${missing[*]}; as root, run" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

# The node packages, once and again whenever the lock file changes; npm ci
# installs exactly the versions of the lock.
editors=tests/editors
if [ ! -f $editors/node_modules/.package-lock.json ] ||
   [ $editors/package-lock.json -nt $editors/node_modules/.package-lock.json ]; then
  echo "install-deps: installing the node packages of $editors"
  (cd $editors && npm ci --no-audit --no-fund --loglevel=error)
fi
