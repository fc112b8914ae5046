#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing. Quiet and idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlcipher-dev sqlcipher
  libxml2-dev libzbar-dev libopencore-amrnb-dev
  libavro-dev libjansson-dev
  libstrophe-dev prosody openssl
  libcurl4-openssl-dev libssl-dev zlib1g-dev libicu-dev
  libplist-dev libplist-utils nlohmann-json3-dev libasio-dev
  libcairo2-dev libpango1.0-dev libpng-dev libjpeg-dev
  uuid-dev liboping-dev libmpg123-dev libsdl2-dev libx11-dev xvfb
  libpoppler-glib-dev
  fonts-wqy-microhei fonts-dejavu-core
  python3
)
# clang checks that the sources compile for the fuzzers too (scripts/clang-check.sh, in CI);
# the fuzzers themselves (OBRIN_FUZZ=ON) also need its libFuzzer runtime.
packages+=(clang)
if [ "${OBRIN_FUZZ:-OFF}" = "ON" ]; then
  packages+=(libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >/dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
