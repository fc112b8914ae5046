#!/usr/bin/env bash
# Redraws the demo's picture file (resources/demo/files/storefront.jpg): builds the drawer
# beside this script in a temporary folder and runs it. The picture is checked in; run this
# after changing the drawer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra -o "$work/storefront" "$here/StorefrontImage.cpp" -ljpeg
"$work/storefront" "$root/resources/demo/files/storefront.jpg"
