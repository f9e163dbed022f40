#!/bin/sh
# Benchmark: builds the programs (Release) with the full-search reference
# programs and the search-node helper beside them, a second build limited to
# one worker thread, and the Boost.Graph peer, then measures the bench family
# against the full search, Maxima and Boost.Graph. Not part of the tests.
# Needs python3, gnuplot, maxima and libboost-graph-dev (the peers that are
# missing are left out). Extra arguments go to bench/run.py, e.g.
#   bench/run.sh --only 'rc_ladder' --bound 30
set -eu
cd "$(dirname "$0")/.."
build=build-bench/fast
single=build-bench/1thread
jobs=${BENCH_JOBS:-4}
cmake -S bench -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target brantel47b brantel47b_faithful brantel_search_nodes >/dev/null
# Before the worker threads exist the variable is unused and both builds are
# the same program.
cmake -S bench -B "$single" -DCMAKE_BUILD_TYPE=Release -DBRANTEL_WORKER_LIMIT=1 --no-warn-unused-cli >/dev/null
cmake --build "$single" -j "$jobs" --target brantel47b >/dev/null
boost=""
if [ -f /usr/include/boost/graph/two_graphs_common_spanning_trees.hpp ]; then
  g++ -O2 -std=c++17 -o build-bench/boost_common_trees bench/boost_common_trees.cpp
  boost="build-bench/boost_common_trees"
fi
exec python3 bench/run.py --build "$build" --single "$single" --boost "$boost" "$@"
