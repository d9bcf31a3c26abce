#!/bin/sh
# Builds the self-extracting installer of an application (makeself) around install.sh.
#
# make-installer.sh --name NAME --id ID --version VERSION --executable FILE
#                   --stamp-tool FILE --output FILE.run
#                   [--extra FILE]... [--desktop-entry TEMPLATE] [--icon SIZE=PNG]...
#                   [--mime-types SHARED-MIME-INFO.xml]
#
# The executable and the extra files are installed side by side. The executable is stripped of
# its debugging information and stamped with the installer kind "makeself", which tells its
# updater which release entries are meant for it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
name="" id="" version="" executable="" stamp_tool="" output="" desktop_entry="" mime_types=""
extras="" icons=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "make-installer: $1 needs a value" >&2; exit 2; }
  case "$1" in
    --name) name=$2 ;;
    --id) id=$2 ;;
    --version) version=$2 ;;
    --executable) executable=$2 ;;
    --stamp-tool) stamp_tool=$2 ;;
    --output) output=$2 ;;
    --desktop-entry) desktop_entry=$2 ;;
    --mime-types) mime_types=$2 ;;
    --extra) extras="$extras
$2" ;;
    --icon) icons="$icons
$2" ;;
    *) echo "make-installer: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
for required in name id version executable stamp_tool output; do
  eval "value=\$$required"
  [ -n "$value" ] || { echo "make-installer: --$(echo $required | tr _ -) is required" >&2; exit 2; }
done

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/files" "$staging/desktop/icons"

exec_name=$(basename "$executable")
strip --strip-unneeded -o "$staging/files/$exec_name" "$executable"
"$stamp_tool" "$staging/files/$exec_name" makeself
echo "$extras" | while IFS= read -r extra; do
  [ -z "$extra" ] && continue
  strip --strip-unneeded -o "$staging/files/$(basename "$extra")" "$extra" 2>/dev/null ||
    cp -p "$extra" "$staging/files/$(basename "$extra")"
done

if [ -n "$desktop_entry" ]; then
  cp "$desktop_entry" "$staging/desktop/app.desktop"
  echo "$icons" | while IFS= read -r icon; do
    [ -z "$icon" ] && continue
    size=${icon%%=*}
    cp "${icon#*=}" "$staging/desktop/icons/${size}x${size}.png"
  done
fi

[ -z "$mime_types" ] || cp "$mime_types" "$staging/desktop/mime.xml"

# Values in single quotes, each inner quote closed, escaped and reopened.
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
{
  echo "APP_NAME=$(quote "$name")"
  echo "APP_ID=$(quote "$id")"
  echo "APP_VERSION=$(quote "$version")"
  echo "APP_EXEC=$(quote "$exec_name")"
} >"$staging/package.env"
cp "$here/install.sh" "$staging/install.sh"
cp "$here/uninstall.sh" "$staging/uninstall.sh"
chmod 0755 "$staging/install.sh"

mkdir -p "$(dirname "$output")"
makeself --nox11 --quiet --tar-quietly --sha256 "$staging" "$output.part" "$name $version" ./install.sh
mv -f "$output.part" "$output"
