#!/usr/bin/env bash
# Installs what is missing, builds and starts the application (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- build/bin/tarvela-desktop "$@"
fi
exec build/bin/tarvela-desktop "$@"
