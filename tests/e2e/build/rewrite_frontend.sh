#!/bin/sh
# Copies the Shell page files into the test build's frontend directory with the remote tool
# addresses pointed at loopback stand-ins; bytes (CRLF line breaks included) are otherwise kept.
#   rewrite_frontend.sh <src> <dest> <stamp> <from>=<to>...
set -eu
src=$1 dest=$2 stamp=$3
shift 3
rm -rf "$dest"
cp -R "$src" "$dest"
for pair in "$@"; do
  from=${pair%%=*} to=${pair#*=}
  find "$dest" -type f \( -name '*.html' -o -name '*.js' -o -name '*.mjs' -o -name '*.css' \) \
    -exec sed -i "s|$from|$to|g" {} +
done
# Pages only the tests use.
cp -R "$(dirname "$0")/pages/." "$dest/"
touch "$stamp"
