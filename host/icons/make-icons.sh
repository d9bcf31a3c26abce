#!/usr/bin/env bash
# Regenerates every raster icon in this folder from the SVG block mark.
#
#   host/icons/make-icons.sh
#
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils). The .icns container is
# written here directly with PNG entries, which every macOS since 10.7 reads, so no
# macOS tooling is needed. The outputs are committed; rerun this after editing a mark*.svg.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || { echo "make-icons.sh: $tool not found (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The full mark blurs its gaps below 32 px, so the two smallest sizes come from
# the versions redrawn on their own pixel grid.
source_for() {
  case "$1" in
    16) echo "$here/mark-16.svg" ;;
    24) echo "$here/mark-24.svg" ;;
    *)  echo "$here/mark.svg" ;;
  esac
}

render() {  # render SIZE -> $work/SIZE.png
  rsvg-convert --width "$1" --height "$1" --format png \
    --output "$work/$1.png" "$(source_for "$1")"
}

for size in 16 24 32 48 64 128 256 512 1024; do
  render "$size"
done

cp "$work/32.png"  "$here/32x32.png"
cp "$work/128.png" "$here/128x128.png"
cp "$work/256.png" "$here/128x128@2x.png"

# Windows takes the first image as the default window icon, hence 32 px first.
# -r stores each PNG as is instead of converting it to a BMP image.
icotool --create --output "$here/icon.ico" \
  -r "$work/32.png" -r "$work/16.png" -r "$work/24.png" \
  -r "$work/48.png" -r "$work/64.png" -r "$work/256.png"

# ICNS: "icns" + total length, then one record per image: 4-byte type, record
# length (including this 8-byte header), PNG bytes. All lengths are big-endian.
be32() {
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' \
    $(( ($1 >> 24) & 255 )) $(( ($1 >> 16) & 255 )) $(( ($1 >> 8) & 255 )) $(( $1 & 255 )))"
}

records="$work/icns-records"
: > "$records"
add_icns() {  # add_icns TYPE SIZE
  local png="$work/$2.png" length
  length=$(( $(wc -c < "$png") + 8 ))
  { printf '%s' "$1"; be32 "$length"; cat "$png"; } >> "$records"
}
# Types by pixel size: icp4 16, icp5 32, ic07 128, ic08 256, ic09 512; the
# Retina variants ic11 (16@2x), ic12 (32@2x), ic13 (128@2x), ic14 (256@2x), ic10 (512@2x).
add_icns icp4 16
add_icns icp5 32
add_icns ic11 32
add_icns ic12 64
add_icns ic07 128
add_icns ic13 256
add_icns ic08 256
add_icns ic14 512
add_icns ic09 512
add_icns ic10 1024

{ printf 'icns'; be32 $(( $(wc -c < "$records") + 8 )); cat "$records"; } > "$here/icon.icns"
