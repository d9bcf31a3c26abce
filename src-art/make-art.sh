#!/usr/bin/env bash
# Renders the Shell page's images from their vector sources; the PNGs are committed.
#
#   src-art/make-art.sh [--outline]   (--outline first redraws logo.svg from the font)
#
# Needs rsvg-convert (librsvg2-bin); regenerating logo.svg itself also needs python3-fonttools and
# fonts-dejavu-core (make-logo-svg.py). The sources live outside src/ because every file under
# src/ is embedded in the executable.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
assets="$here/../src/assets"
command -v rsvg-convert >/dev/null || { echo "make-art.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2; exit 1; }

if [[ ${1:-} == --outline ]]; then
  /usr/bin/python3 "$here/make-logo-svg.py"
fi

mkdir -p "$assets"
rsvg-convert --width 400 --height 120 --format png --output "$assets/logo.png" "$here/logo.svg"
# The block mark alone, in the brand blue, on a transparent ground.
rsvg-convert --width 192 --height 192 --format png --output "$assets/icon-source.png" "$here/../host/icons/mark.svg"
