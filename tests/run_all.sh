#!/bin/sh
# Installs what the tests need, builds the programs twice (a normal build and
# one with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every
# test in both builds; in between, builds the fuzz targets of the filter
# and of the front end with clang and fuzzes each for about two minutes
# (BRANTEL_FUZZ_SECONDS, for each). Run from the
# repository root; needs root for apt-get.
set -eu
cd "$(dirname "$0")/.."

packages="cmake g++ make libgtest-dev python3 ngspice maxima clang libclang-rt-14-dev
  gnuplot-nox libeigen3-dev python3-numpy python3-sympy texlive-latex-base"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANTEL_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Fails on any crash, sanitizer report or leak the fuzzer finds in the
# filter, and on any broken promise of the front end.
tests/fuzz/run_fuzz.sh "${BRANTEL_FUZZ_SECONDS:-120}"
tests/fuzz/run_fuzz.sh "${BRANTEL_FUZZ_SECONDS:-120}" frontend

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRANTEL_SANITIZE=ON -DBRANTEL_TESTS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
