#!/usr/bin/env bash
# Redraws the bundle's named images (resources/images/*.png): builds the generator beside
# this script in a temporary folder and runs it. The images are checked in; run this after
# changing the generator.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/resources/images"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -Wall -Wextra -o "$work/generator" "$here/ImageGenerator.cpp" \
    $(pkg-config --cflags --libs cairo) -lm
"$work/generator" "$root/resources/images"
