# Removes an installation made by install.sh: its files, its menu entry, icons and file types.
# install.sh writes this body into the installation as uninstall.sh, after the lines that set
# APP_NAME, APP_ID, install_dir, data_home and state_dir as they were when it installed.
#
# Usage: uninstall.sh [--passive | --quiet]
# Exit status: 0 removed, 2 bad arguments, 3 no installation of this application there.
# Files of the user's own in the installation folder stay, and so does the folder then.
set -u

quiet=0
for arg in "$@"; do
  case "$arg" in
    --passive) quiet=0 ;;
    --quiet) quiet=1 ;;
    *) echo "uninstall: unknown option $arg" >&2; exit 2 ;;
  esac
done

log_file=$state_dir/install.log
log_line() { printf '%s %s\n' "$(date '+%Y-%m-%dT%H:%M:%S%z')" "$*" >>"$log_file" 2>/dev/null; }
say() {
  log_line "$*"
  [ "$quiet" = 1 ] || printf '%s\n' "$*"
}

marker=$install_dir/.installation
if [ ! -f "$marker" ] || [ "$(sed -n 's/^id=//p' "$marker")" != "$APP_ID" ]; then
  log_line "error: $install_dir holds no installation of $APP_NAME"
  echo "uninstall: $install_dir holds no installation of $APP_NAME" >&2
  exit 3
fi
say "$APP_NAME: uninstalling from $install_dir"

# What the desktop knows of the application first, so that no menu entry outlives its program.
rm -f "$data_home/applications/$APP_ID.desktop" "$data_home/mime/packages/$APP_ID.xml"
for icon in "$data_home"/icons/hicolor/*/apps/"$APP_ID".png; do
  [ -f "$icon" ] && rm -f "$icon"
done
if [ -d "$data_home/mime/packages" ] && command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$data_home/mime" >/dev/null 2>&1 || say "update-mime-database failed"
fi
if [ -d "$data_home/applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$data_home/applications" >/dev/null 2>&1 || say "update-desktop-database failed"
fi

if [ -f "$install_dir/.installed-files" ]; then
  while IFS= read -r relative; do
    case "$relative" in
      "" | /* | *..*) continue ;;
    esac
    rm -f "$install_dir/$relative"
  done <"$install_dir/.installed-files"
fi
rm -f "$install_dir/.installed-files" "$marker" "$install_dir/uninstall.sh"
rmdir "$install_dir" 2>/dev/null || say "kept $install_dir: it holds files that were not installed"
say "$APP_NAME uninstalled"
exit 0
