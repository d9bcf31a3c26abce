#!/usr/bin/env bash
# Builds the portable parts for Windows with MinGW-w64 (tests/windows/) and runs their unit tests
# under Wine: the OS layer's Windows half against a real child program, the shell core, the
# updater's logic and the engine's readers.
#   bash scripts/windows-tests.sh [BUILD_DIR] [ctest arguments...]     (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift || true

# ccache speeds a rebuild where it is installed; a fresh machine may not have it.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi
# Wine keeps its prefix in the build tree (the first start creates it, about 8 s) and its
# diagnostics out of the test output.
mkdir -p "$build"
export WINEPREFIX=${WINEPREFIX:-$(cd "$build" && pwd)/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}

cmake -S tests/windows -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tests/windows/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "${TARVELA_JOBS:-2}"
# One wine server for the whole run, started before the tests so that none pays the prefix set-up.
wineboot --init >/dev/null 2>&1 || wine cmd /c exit >/dev/null 2>&1 || true
status=0
ctest --test-dir "$build" -L windows --output-on-failure -j "${TARVELA_JOBS:-2}" "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
