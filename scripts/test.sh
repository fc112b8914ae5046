#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   OBRIN_SANITIZE=address,undefined scripts/test.sh   (or thread) builds in its own folder
#   OBRIN_UNITY=ON scripts/test.sh                      unity build
#   OBRIN_JOBS=N                                        parallel build and test jobs
#   OBRIN_FUZZ=ON scripts/test.sh                       also builds the fuzzers, with clang,
#                                                       in build-fuzz (build-fuzz-<sanitizers>)
#   OBRIN_BENCH=ON|OFF                                  builds the benchmarks or not (default:
#                                                       on, off in a sanitizer build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

san="${OBRIN_SANITIZE:-}"
fuzz="${OBRIN_FUZZ:-OFF}"
kind=""
if [ "$fuzz" = ON ]; then
  kind="-fuzz"
  export CC=clang CXX=clang++
fi
build="${OBRIN_BUILD_DIR:-build${kind}${san:+-${san//,/-}}}"
jobs="${OBRIN_JOBS:-$(nproc)}"
# A sanitizer build leaves the benchmarks out: they are timed in a release build, and with
# them an address,undefined folder grew past 25 GB.
# (An ordinary build folder keeps what it was configured with unless OBRIN_BENCH says.)
bench=()
if [ -n "${OBRIN_BENCH:-}" ]; then
  bench=(-DOBRIN_BENCH="$OBRIN_BENCH")
elif [ -n "$san" ]; then
  bench=(-DOBRIN_BENCH=OFF)
fi

# One build folder takes about half a gigabyte of compiler cache; the ordinary, sanitizer,
# unity and fuzz builds of a few branches outgrow ccache's default of 5 GB.
if command -v ccache >/dev/null && ccache -p 2>/dev/null | grep -q '^(default) max_size'; then
  ccache -M 15G >/dev/null
fi

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DOBRIN_SANITIZE="$san" \
  -DOBRIN_UNITY="${OBRIN_UNITY:-OFF}" \
  -DOBRIN_FUZZ="$fuzz" \
  "${bench[@]}" \
  -DOBRIN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export CTEST_OUTPUT_ON_FAILURE=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"
