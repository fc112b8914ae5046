#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   OBRIN_SANITIZE=address,undefined scripts/test.sh   (or thread) builds in its own folder
#   OBRIN_UNITY=ON scripts/test.sh                      unity build
#   OBRIN_JOBS=N                                        parallel build and test jobs
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

san="${OBRIN_SANITIZE:-}"
build="${OBRIN_BUILD_DIR:-build${san:+-${san//,/-}}}"
jobs="${OBRIN_JOBS:-$(nproc)}"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DOBRIN_SANITIZE="$san" \
  -DOBRIN_UNITY="${OBRIN_UNITY:-OFF}" \
  -DOBRIN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export CTEST_OUTPUT_ON_FAILURE=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"
