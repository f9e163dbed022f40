#!/bin/sh
# Benchmark: builds the programs (Release) with the full-search reference
# programs beside them and the Boost.Graph peer, then measures the bench
# family against the full search, Maxima and Boost.Graph. Not part of the
# tests. Needs python3, gnuplot, maxima and libboost-graph-dev (the peers that
# are missing are left out). Extra arguments go to bench/run.py, e.g.
#   bench/run.sh --only 'rc_ladder' --bound 30
set -eu
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target brantel47b brantel47b_faithful >/dev/null
boost=""
if [ -f /usr/include/boost/graph/two_graphs_common_spanning_trees.hpp ]; then
  g++ -O2 -std=c++17 -o "$build/boost_common_trees" bench/boost_common_trees.cpp
  boost="$build/boost_common_trees"
fi
exec python3 bench/run.py --build "$build" --boost "$boost" "$@"
