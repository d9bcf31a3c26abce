#!/usr/bin/env bash
# Installs what is missing, checks the code's form, builds, and runs every test: the unit tests
# under ASan + UBSan, a short run of each fuzz target, then the unit, end-to-end and load tests of
# the normal build under Xvfb, among them the Windows build of the portable parts under Wine
# (label windows, scripts/windows-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

echo "== code form (clang-format, page linter, formatter)"
bash scripts/lint.sh

echo "== sanitizer build (unit tests)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVELA_SANITIZE=ON -DTARVELA_PORTABLE_ONLY=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure

echo "== fuzz targets (a few seconds each on the committed corpus)"
bash scripts/fuzz.sh 5

echo "== application build (all tests)"
cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  ctest --test-dir build -j "$jobs" --output-on-failure
