#!/bin/sh
# tests/fuzz/run_fuzz.sh [SECONDS] [VERSION]
#
# Builds one libFuzzer target with clang in build-fuzz/ and fuzzes it for
# SECONDS (default 120). VERSION is a filter's version (47b by default,
# 47a, 46a) or "frontend" for the front end brantel.
#
# A filter starts from the examples, the golden-case inputs, the seeds
# beside this script and trace-bit variants of the examples; its inputs are
# bounded (600 bytes, 5 s each, 2.5 GB): the tree enumeration is
# exponential in the size of the network, so an input that runs out of time
# is expected and is skipped.
#
# The front end starts from frontend_seeds/ (decks with an options line
# each) and the kept regression inputs, with inputs of up to 4 KB and the
# same time and memory bounds; its target runs the engine on the filters'
# small tables.
#
# The corpus grows in build-fuzz/fuzz-<VERSION>/corpus and is kept for the
# next run. Exit status 1 when the fuzzer found a crash, a sanitizer report,
# a leak or a broken promise of the front end; the input is then in
# build-fuzz/fuzz-<VERSION>/artifacts/ and belongs, once fixed, in
# tests/fuzz/regressions/ (tests/fuzz/frontend_regressions/ for the front
# end).
set -eu
seconds=${1:-120}
version=${2:-47b}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BRANTEL_FUZZ_BUILD:-$root/build-fuzz}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
jobs=${BRANTEL_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8

if [ "$version" = frontend ]; then
  name=fuzz_frontend
  max_len=4096
  dict=$root/tests/fuzz/frontend.dict
else
  name=fuzz_brantel$version
  max_len=600
  dict=$root/tests/fuzz/brantel.dict
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANTEL_FUZZ=ON >/dev/null
cmake --build "$build" --target "$name" -j "$jobs" >/dev/null
target=$build/tests/fuzz/$name

work=$build/fuzz-$version
seeds=$work/seeds
rm -rf "$seeds" "$work/artifacts" "$work/tmp"
mkdir -p "$seeds" "$work/corpus" "$work/artifacts" "$work/tmp"
if [ "$version" = frontend ]; then
  for f in "$root"/tests/fuzz/frontend_seeds/* "$root"/tests/fuzz/frontend_regressions/*; do
    if [ -f "$f" ]; then cp "$f" "$seeds/$(basename "$(dirname "$f")")_$(basename "$f")"; fi
  done
else
  cp "$root"/examples/*.net "$root"/tests/fuzz/seeds/* "$seeds"/
  find "$root/tests/golden" -name '*.in' | while read -r f; do
    cp "$f" "$seeds/golden_$(basename "$(dirname "$f")")_$(basename "$f")"
  done
  for f in "$root"/examples/*.net; do
    for bit in 1 2 4 8 16 32 64 256 512 1024 4096; do
      { printf 't %d\n' "$bit"; cat "$f"; } > "$seeds/t${bit}_$(basename "$f")"
    done
  done
fi

# The front end's target makes its scratch folder under TMPDIR; a worker
# the fuzzer stops leaves its folder there, removed with the next run.
log=$work/fuzz.log
status=0
TMPDIR=$work/tmp ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$target" -fork="$jobs" -ignore_timeouts=1 -ignore_ooms=0 -ignore_crashes=0 \
  -max_total_time="$seconds" -max_len="$max_len" -timeout=5 -rss_limit_mb=2560 \
  -dict="$dict" -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?

# Timeouts are expected (they also make the fuzzer end with status 70);
# anything else it kept (crash-, leak-, oom-) is a finding.
findings=$(find "$work/artifacts" -type f ! -name 'timeout-*' ! -name 'slow-unit-*' | wc -l)
tail -n 3 "$log"
execs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
echo "$name: ${execs:-0} executions in ${seconds} s, findings: $findings, exit status $status"
if { [ "$status" -ne 0 ] && [ "$status" -ne 70 ]; } || [ "$findings" -ne 0 ]; then
  grep -E 'ERROR|SUMMARY|runtime error|deadly|crash-|leak-|oom-|^fuzz_frontend: ' "$log" | head -n 40 || true
  ls -l "$work/artifacts" || true
  exit 1
fi
