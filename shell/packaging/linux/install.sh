#!/bin/sh
# Installs the application carried by this self-extracting archive. Runs from the directory the
# archive unpacked itself into, which holds:
#   package.env  APP_NAME, APP_ID, APP_VERSION, APP_EXEC (the executable's file name)
#   files/       the installation tree, copied as it stands into the installation directory
#   desktop/     optional: app.desktop (a template), icons/<N>x<N>.png and mime.xml (a
#                shared-mime-info package of the file types the application opens)
#   uninstall.sh the body of the uninstaller this script writes into the installation
#
# Usage: install.sh [--passive | --quiet] [--relaunch] [--update] [--install-dir DIR]
#                   [--args ARGUMENT...]
#        install.sh --uninstall [--passive | --quiet] [--install-dir DIR]
#   --passive      no questions; progress on standard output (the default)
#   --quiet        no questions and no output; the log keeps everything
#   --relaunch     start the installed application afterwards, with the arguments after --args
#   --update       started by the application's updater: DIR must hold an earlier installation
#                  of this application, and its running copies are given time to end first;
#                  the updater's folder this archive was started from is removed afterwards
#   --install-dir  where to install (default: ~/.local/opt/<executable name>)
#   --uninstall    remove the installation in DIR with its menu entry, icons and file types
#                  (what DIR/uninstall.sh does)
#
# Files are replaced by renaming over the old ones, so a copy that is still running keeps its
# own files. Exit status: 0 installed, 2 bad arguments, 3 refused directory, 4 copy failed.
set -u
# The archive unpacks under umask 077; what is installed is for everyone who may run it.
umask 022

here=$(pwd)
. "$here/package.env"

quiet=0
relaunch=0
update=0
uninstall=0
install_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --passive) quiet=0 ;;
    --quiet) quiet=1 ;;
    --relaunch) relaunch=1 ;;
    --update) update=1 ;;
    --uninstall) uninstall=1 ;;
    --install-dir)
      [ $# -ge 2 ] || { echo "install: --install-dir needs a directory" >&2; exit 2; }
      install_dir=$2
      shift ;;
    --args) shift; break ;;
    *) echo "install: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
# What remains in "$@" is handed to the relaunched application.

home=${HOME:-/}
data_home=${XDG_DATA_HOME:-$home/.local/share}
state_dir=${XDG_STATE_HOME:-$home/.local/state}/$APP_ID
[ -n "$install_dir" ] || install_dir=$home/.local/opt/$APP_EXEC
case "$install_dir" in
  /*) ;;
  *) install_dir=$(pwd)/$install_dir ;;
esac

mkdir -p "$state_dir" 2>/dev/null
log_file=$state_dir/install.log
log_line() { printf '%s %s\n' "$(date '+%Y-%m-%dT%H:%M:%S%z')" "$*" >>"$log_file" 2>/dev/null; }
say() {
  log_line "$*"
  [ "$quiet" = 1 ] || printf '%s\n' "$*"
}
fail() {
  status=$1
  shift
  log_line "error: $*"
  printf 'install: %s\n' "$*" >&2
  exit "$status"
}

if [ "$uninstall" = 1 ]; then
  [ -f "$install_dir/uninstall.sh" ] || fail 3 "$install_dir holds no installation of $APP_NAME to remove"
  if [ "$quiet" = 1 ]; then exec sh "$install_dir/uninstall.sh" --quiet; else exec sh "$install_dir/uninstall.sh"; fi
fi

# The desktop learns of new types and menu entries from its databases, where their tools exist.
refresh_desktop_databases() {
  if [ -d "$data_home/mime/packages" ] && command -v update-mime-database >/dev/null 2>&1; then
    update-mime-database "$data_home/mime" >/dev/null 2>&1 || say "update-mime-database failed"
  fi
  if [ -d "$data_home/applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data_home/applications" >/dev/null 2>&1 || say "update-desktop-database failed"
  fi
}

marker=$install_dir/.installation
say "$APP_NAME $APP_VERSION: installing into $install_dir"

# Only this application's own directory is ever written over.
if [ -e "$marker" ]; then
  previous_id=$(sed -n 's/^id=//p' "$marker")
  [ "$previous_id" = "$APP_ID" ] || fail 3 "$install_dir holds another application ($previous_id)"
elif [ "$update" = 1 ]; then
  fail 3 "$install_dir holds no installation of $APP_NAME to update"
elif [ -d "$install_dir" ] && [ -n "$(ls -A "$install_dir")" ]; then
  fail 3 "$install_dir is not empty and holds no installation of $APP_NAME"
fi

# Process ids whose executable is the installed one (also when it has been replaced meanwhile).
running_copies() {
  target=$install_dir/$APP_EXEC
  for link in /proc/[0-9]*/exe; do
    exe=$(readlink "$link" 2>/dev/null) || continue
    case "$exe" in
      "$target" | "$target (deleted)")
        pid=${link#/proc/}
        echo "${pid%/exe}" ;;
    esac
  done
}

if [ "$update" = 1 ]; then
  # The updater ends the application right after starting us; a window still closing gets
  # up to 30 seconds.
  waited=0
  while [ -n "$(running_copies)" ] && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  [ -z "$(running_copies)" ] || say "copies still running: $(running_copies | tr '\n' ' ')"
fi

mkdir -p "$install_dir" || fail 4 "cannot create $install_dir"

# Copy each file beside its destination, then rename it over: never a half-written file.
new_list=$(mktemp) || fail 4 "cannot create a temporary file"
trap 'rm -f "$new_list"' EXIT
(cd "$here/files" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$new_list"
count=$(wc -l <"$new_list")
done_count=0
while IFS= read -r relative; do
  destination=$install_dir/$relative
  mkdir -p "$(dirname "$destination")" || fail 4 "cannot create the folder of $destination"
  staging=$(dirname "$destination")/.$(basename "$destination").new
  cp -p "$here/files/$relative" "$staging" && mv -f "$staging" "$destination" ||
    { rm -f "$staging"; fail 4 "cannot write $destination"; }
  done_count=$((done_count + 1))
  say "[$done_count/$count] $relative"
done <"$new_list"

# Files of the earlier version that this one no longer has.
if [ -f "$install_dir/.installed-files" ]; then
  while IFS= read -r relative; do
    case "$relative" in
      "" | /* | *..*) continue ;;
    esac
    grep -qxF "$relative" "$new_list" || rm -f "$install_dir/$relative"
  done <"$install_dir/.installed-files"
fi
cp "$new_list" "$install_dir/.installed-files.new" && mv -f "$install_dir/.installed-files.new" "$install_dir/.installed-files"

# Menu entry and icons for the desktop, in the user's data folder.
if [ -f "$here/desktop/app.desktop" ]; then
  for icon in "$here"/desktop/icons/*.png; do
    [ -f "$icon" ] || continue
    size=$(basename "$icon" .png)
    mkdir -p "$data_home/icons/hicolor/$size/apps" &&
      cp "$icon" "$data_home/icons/hicolor/$size/apps/$APP_ID.png"
  done
  # An Exec value quotes the path, escapes " ` $ \ inside the quotes with a backslash, and as a
  # desktop-entry string doubles every backslash again.
  exec_value=$(printf '%s' "$install_dir/$APP_EXEC" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g')
  mkdir -p "$data_home/applications" &&
    while IFS= read -r line; do
      case "$line" in
        *@EXEC@*) printf '%s"%s"%s\n' "${line%%@EXEC@*}" "$exec_value" "${line#*@EXEC@}" ;;
        *@ICON@*) printf '%s%s%s\n' "${line%%@ICON@*}" "$APP_ID" "${line#*@ICON@}" ;;
        *) printf '%s\n' "$line" ;;
      esac
    done <"$here/desktop/app.desktop" >"$data_home/applications/$APP_ID.desktop"
  if [ -f "$here/desktop/mime.xml" ]; then
    mkdir -p "$data_home/mime/packages" && cp "$here/desktop/mime.xml" "$data_home/mime/packages/$APP_ID.xml"
  fi
  refresh_desktop_databases
fi

# The uninstaller, with this installation's places written in.
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
{
  echo '#!/bin/sh'
  echo "APP_NAME=$(quote "$APP_NAME")"
  echo "APP_ID=$(quote "$APP_ID")"
  echo "install_dir=$(quote "$install_dir")"
  echo "data_home=$(quote "$data_home")"
  echo "state_dir=$(quote "$state_dir")"
  cat "$here/uninstall.sh"
} >"$install_dir/.uninstall.sh.new" && chmod 0755 "$install_dir/.uninstall.sh.new" &&
  mv -f "$install_dir/.uninstall.sh.new" "$install_dir/uninstall.sh" || fail 4 "cannot write $install_dir/uninstall.sh"

printf 'id=%s\nversion=%s\n' "$APP_ID" "$APP_VERSION" >"$marker.new" && mv -f "$marker.new" "$marker" ||
  fail 4 "cannot write $marker"
say "$APP_NAME $APP_VERSION installed"

# The updater wrote this archive into a folder of its own, "<name>-<version>-updater-XXXXXX" in
# the temporary folder, and ended before it could remove it; the archive has unpacked itself, so
# nothing needs the folder now. The unpacking tool names the archive's folder ARCHIVE_DIR.
if [ "$update" = 1 ] && [ -n "${ARCHIVE_DIR:-}" ]; then
  case "$(basename "$ARCHIVE_DIR")" in
    "$APP_NAME"-*-updater-??????)
      if [ -d "$ARCHIVE_DIR" ] && [ ! -L "$ARCHIVE_DIR" ]; then
        rm -rf "$ARCHIVE_DIR" || say "cannot remove $ARCHIVE_DIR"
      fi ;;
  esac
fi

if [ "$relaunch" = 1 ]; then
  say "starting $install_dir/$APP_EXEC"
  # A session of its own: the new version outlives this script and any terminal it came from.
  # The unpacked archive is removed when this script ends, so it must not be the working folder.
  cd "$home" 2>/dev/null || cd /
  setsid "$install_dir/$APP_EXEC" "$@" </dev/null &
fi
exit 0
