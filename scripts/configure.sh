# Sourced by scripts/test.sh and scripts/run.sh, so that both build alike: installs what is
# missing and configures the build folder from the OBRIN_ variables that scripts/test.sh
# lists (the default build is the unity build, which CI checks). Sets `build` and `jobs`.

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
  -DOBRIN_UNITY="${OBRIN_UNITY:-ON}" \
  -DOBRIN_FUZZ="$fuzz" \
  ${bench[@]+"${bench[@]}"} \
  -DOBRIN_WERROR=ON >/dev/null
