#!/usr/bin/env bash
# Checks the code's form: every C++ file as .clang-format says, every script through the page
# linter and the formatter. With --fix, rewrites what the tools can fix instead of failing.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
[[ ${1:-} == --fix ]] && fix=1

mapfile -t cxx < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc' ':!:**/fixtures/**')
# The engine's pages are files of their own (sidecar/**/page/), formatted like the scripts; so is
# the palette they share with the Shell page and the viewer.
scripts=("**/*.js" "**/*.mjs" "sidecar/**/page/*.html" "sidecar/**/page/*.css" "src/palette.css")

if ((fix)); then
  clang-format -i "${cxx[@]}"
  npx --no-install eslint --fix .
  npx --no-install prettier --log-level warn --write "${scripts[@]}"
else
  clang-format --dry-run --Werror "${cxx[@]}"
  npx --no-install eslint .
  npx --no-install prettier --log-level warn --check "${scripts[@]}"
fi
echo "lint: ${#cxx[@]} C++ files and the scripts are in form"
