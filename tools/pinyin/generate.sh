#!/usr/bin/env bash
# Regenerates src/Misc/PinyinTable.cpp from ICU: builds the generator beside this script
# in a temporary folder, runs it.
# Notes about rows that ICU reads otherwise go to standard error.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -Wall -Wextra -o "$work/generator" "$here/PinyinTableGenerator.cpp" \
    $(pkg-config --cflags --libs icu-uc icu-i18n)
"$work/generator" "$root/src/Misc/PinyinTable.cpp"
