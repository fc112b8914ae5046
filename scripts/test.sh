#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. CI runs it as it is.
#   OBRIN_UNITY=OFF scripts/test.sh                     one object per source (the default,
#                                                       which CI checks, is the unity build)
#   OBRIN_SANITIZE=address,undefined scripts/test.sh   (or thread) builds in its own folder
#   OBRIN_JOBS=N                                        parallel build and test jobs
#   OBRIN_BUILD_DIR=DIR                                 the build folder (default: build,
#                                                       build-<sanitizers>, build-fuzz)
#   OBRIN_FUZZ=ON scripts/test.sh                       also builds the fuzzers, with clang,
#                                                       in build-fuzz (build-fuzz-<sanitizers>)
#   OBRIN_BENCH=ON|OFF                                  builds the benchmarks or not (default:
#                                                       on, off in a sanitizer build)
# Other arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

source scripts/configure.sh
cmake --build "$build" -j "$jobs"

export CTEST_OUTPUT_ON_FAILURE=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"
