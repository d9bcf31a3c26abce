#!/usr/bin/env bash
# The engine's load test for a full minute (CI runs it for 15 s): rounds of 200 concurrent health
# checks and 20 reviews beside 20 slow clients and 5 hostile ones. Prints the rounds, every
# request answered or not, the latency percentiles and the engine's memory before, under and
# after the load. Runs in a network namespace of its own, so that it shares no port.
#
#   bash bench/engine-load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
test_binary=$build/tests/unit/sidecar/sidecar_load_tests
[[ -x $test_binary ]] || { echo "no $test_binary: build first (cmake --build $build)" >&2; exit 1; }
exec unshare -n bash -c 'ip link set lo up; TARVELA_LOAD_SECONDS=$0 "$1"' "$seconds" "$test_binary"
