#!/usr/bin/env bash
# Installs what the build, the application and the tests need on Debian 12, skipping what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # packaging: the self-extracting installer
  makeself
  # application
  libgtk-3-dev libwebkit2gtk-4.1-dev libsodium-dev libbrotli-dev nlohmann-json3-dev
  libcurl4-openssl-dev libzip-dev libcpp-httplib-dev libpng-dev
  # pages
  nodejs npm
  # tests
  libgtest-dev libgmock-dev xvfb xauth dbus dbus-x11 webkit2gtk-driver xdotool
  binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix minisign fonts-dejavu-core
  # the portable parts built for Windows run their unit tests under Wine (scripts/windows-tests.sh)
  wine64 wine
  # the end-to-end drop test's X11 drag source (tests/e2e/tools/xdnd_drop.cpp)
  libx11-dev
  # updater tests: a test certificate authority and the headers the loopback HTTPS test server needs
  openssl libssl-dev
  # installer tests: the desktop's type and menu databases the installer updates
  shared-mime-info desktop-file-utils
  # updater tests: deflated ZIP fixtures (already there through libzip-dev; named for the tests)
  zlib1g-dev
  # IDS documents are checked against their schema offline: xmllint, and the W3C schemas it imports
  libxml2-utils python3-xmlschema
  # the engine reads and validates IDS documents and compiles their XML Schema patterns
  libxml2-dev python3
  # page tests: the built viewer in a real browser; the emoji font for its open button
  chromium fonts-noto-color-emoji
  # fuzzing: clang and its libFuzzer runtime
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  # node may come from elsewhere than Debian's package; any working node and npm will do.
  if [[ $p == nodejs ]] && command -v node >/dev/null; then continue; fi
  if [[ $p == npm ]] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [[ $EUID -ne 0 ]] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The viewer's build tool needs Node.js 20.19 or later.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "Node.js $(node --version) is too old: the viewer's build needs 20.19 or later" >&2
  exit 1
fi

# Page dependencies and the script linter and formatter, pinned by the committed lock files.
for dir in . viewer tests/pages; do
  if [[ -f $dir/package-lock.json ]]; then (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error); fi
done
