#!/bin/sh
# Usage: tests/equivalence/compare_with_revision.sh [REV]
#
# Checks that the current tree prints what revision REV printed: builds REV
# (default eaf1813, the tree before the engine's rooms were rebuilt) from a
# temporary checkout and the current tree as it stands, both Release, each
# in a temporary directory, and runs brantel47b, brantel47a and brantel46a
# of both on every golden input and example, the verification suite's
# random netlists (seeds 1..300) and the bench networks
# (tests/equivalence/compare_outputs.py says how they are compared). Prints
# the differing cases and "same N differ N"; the exit status is 1 when any
# case differs. Not part of the tests: a full run takes some minutes.
#
# COMPARE_JOBS (default 4) sets the compile jobs and the programs run side
# by side on the small inputs; COMPARE_SEEDS (default 1:300) the seeds;
# COMPARE_KEEP a directory to keep the inputs and outputs that differ in.
set -eu
cd "$(dirname "$0")/../.."
rev=${1:-eaf1813}
jobs=${COMPARE_JOBS:-4}
git rev-parse --verify --quiet "$rev^{commit}" >/dev/null || { echo "no revision $rev" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brantel-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/rev-src"
# A checkout of the revision's files alone: the repository's own worktrees
# and index are left as they are.
git archive --format=tar "$rev" | tar -x -C "$work/rev-src"

build() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF >"$2.log" 2>&1 &&
    cmake --build "$2" -j "$jobs" --target brantel47b brantel47a brantel46a >>"$2.log" 2>&1 ||
    { cat "$2.log" >&2; echo "build of $1 failed" >&2; exit 2; }
}
started=$(date +%s)
echo "building $rev and the current tree (Release)"
build "$work/rev-src" "$work/rev"
build . "$work/current"
echo "built in $(( $(date +%s) - started )) s; comparing"

status=0
python3 tests/equivalence/compare_outputs.py --old "$work/rev" --new "$work/current" \
  --seeds "${COMPARE_SEEDS:-1:300}" --jobs "$jobs" ${COMPARE_KEEP:+--keep "$COMPARE_KEEP"} || status=$?
echo "whole run $(( $(date +%s) - started )) s"
exit $status
