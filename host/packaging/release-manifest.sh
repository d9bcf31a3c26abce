#!/bin/sh
# Signs a release installer and prints the update manifest that announces it.
#
# release-manifest.sh --installer FILE --version VERSION --url DOWNLOAD_URL --secret-key KEY
#                     [--platform KEY] [--notes TEXT] > latest.json
#
# The signature (FILE.minisig, made by minisign) goes beside the installer; the manifest carries
# it in Base64 under the platform key, by default "linux-x86_64-makeself". minisign asks for the
# key's password when it has one.
#
# The signature's trusted comment names the installer's file name and the version
# ("timestamp:T<TAB>file:NAME<TAB>version:VERSION"), and the updater installs a download only when
# they are the manifest's version and the last segment of the download address: an old installer
# cannot be announced as a newer version. So the address must end in the installer's file name.
set -eu

installer="" version="" url="" key="" platform="linux-x86_64-makeself" notes=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "release-manifest: $1 needs a value" >&2; exit 2; }
  case "$1" in
    --installer) installer=$2 ;;
    --version) version=$2 ;;
    --url) url=$2 ;;
    --secret-key) key=$2 ;;
    --platform) platform=$2 ;;
    --notes) notes=$2 ;;
    *) echo "release-manifest: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
for value in "$installer" "$version" "$url" "$key"; do
  [ -n "$value" ] || { echo "release-manifest: --installer, --version, --url and --secret-key are required" >&2; exit 2; }
done
case "$url" in
  https://*) ;;
  *) echo "release-manifest: the download address must be https" >&2; exit 2 ;;
esac

name=$(basename "$installer")
tab=$(printf '\t')
case "$name$version" in
  *"$tab"*|*"
"*) echo "release-manifest: the file name and the version cannot hold tabs or line breaks" >&2; exit 2 ;;
esac
node -e '
  const [url, name] = process.argv.slice(1);
  let last = null;
  try {
    last = decodeURIComponent(new URL(url).pathname.split("/").pop());
  } catch {}
  if (last !== name) {
    console.error(`release-manifest: the download address must end in the installer file name "${name}"`);
    process.exit(2);
  }
' "$url" "$name"

minisign -S -s "$key" -m "$installer" -t "timestamp:$(date +%s)${tab}file:${name}${tab}version:${version}" >&2
node -e '
  const [version, notes, date, platform, url, signatureFile] = process.argv.slice(1);
  const signature = require("fs").readFileSync(signatureFile).toString("base64");
  const manifest = { version, notes: notes || null, pub_date: date, platforms: { [platform]: { url, signature } } };
  console.log(JSON.stringify(manifest, null, 2));
' "$version" "$notes" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$platform" "$url" "$installer.minisig"
