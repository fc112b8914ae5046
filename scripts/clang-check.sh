#!/usr/bin/env bash
# Checks that the clang fuzz configuration still compiles, far cheaper than building it: every
# source the fuzz programs are made of (the libraries and each tests/fuzz target) is compiled
# by clang with -fsyntax-only, under the very flags of an OBRIN_FUZZ=ON build (the project's
# warnings, -Werror), in parallel. Only the shared precompiled header is really built. The
# libraries are checked as unity translation units, as CI builds them: far fewer compiles
# of the same code.
# GCC accepts some code clang rejects (a lambda capturing a structured binding, before C++20
# support in clang 16): the ordinary build does not see it, this does.
#   scripts/clang-check.sh [BUILD_DIR]     (build-clang-check by default; configured here)
#   OBRIN_JOBS=N                           parallel compilers (nproc by default)
#   OBRIN_UNITY=OFF                        one compile per source instead
#   OBRIN_CLANG_CHECK_ONLY=REGEX           only the sources whose path matches (grep -E)
# Fails, naming the sources and showing clang's errors, when any source does not compile.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${1:-build-clang-check}"
jobs="${OBRIN_JOBS:-$(nproc)}"

command -v clang++ >/dev/null || { echo "clang-check: clang++ is not installed" >&2; exit 2; }
command -v ninja >/dev/null || { echo "clang-check: ninja is not installed" >&2; exit 2; }

# A tree that passed once need not be checked again: the pass is remembered under a key of
# every tracked file's contents and the compiler, as the compiler cache remembers objects, so
# a second clone of the same commit (CI's fresh clone) is not checked twice. A tree with
# changes not yet committed is always checked.
stamps="${XDG_CACHE_HOME:-$HOME/.cache}/obrin/clang-check"
key=""
if [ -z "${OBRIN_CLANG_CHECK_ONLY:-}" ] && git rev-parse --git-dir >/dev/null 2>&1 &&
  [ -z "$(git status --porcelain 2>/dev/null)" ]; then
  key=$({ git ls-files -s; clang++ --version; echo "${OBRIN_UNITY:-ON}"; } | sha256sum | cut -c1-32)
  if [ -e "$stamps/$key" ]; then
    echo "clang-check: this tree passed before (key $key); not checked again"
    exit 0
  fi
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DOBRIN_FUZZ=ON -DOBRIN_WERROR=ON -DOBRIN_BENCH=OFF -DOBRIN_SANITIZE= \
  -DOBRIN_UNITY="${OBRIN_UNITY:-ON}" >/dev/null

# Every command that builds the fuzz programs, in ninja's order, without the compiler
# launcher: the compiles of precompiled headers run as they are, the other compiles
# become -fsyntax-only, the links and the rest are left out.
list="$build/clang-check.commands"
ninja -C "$build" -t commands obrin_fuzzers >"$list.all"
python3 - "$list.all" "$list" <<'EOF'
import shlex, sys
out_pch, out_src = [], []
for line in open(sys.argv[1]):
    words = shlex.split(line)
    # The compiler itself: the first word naming clang (a launcher may come before it).
    at = next((i for i, w in enumerate(words) if w.rsplit('/', 1)[-1].startswith('clang')), None)
    if at is None or '-c' not in words:
        continue
    words = words[at:]
    if '-emit-pch' in words:
        out_pch.append(shlex.join(words))
        continue
    keep, skip = [], False
    for w in words:
        if skip:
            skip = False
            continue
        if w in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
            continue
        if w in ('-c', '-MD', '-MMD'):
            continue
        keep.append(w)
    out_src.append(shlex.join(keep + ['-fsyntax-only']))
with open(sys.argv[2] + '.pch', 'w') as f:
    f.write(''.join(c + '\n' for c in out_pch))
with open(sys.argv[2], 'w') as f:
    f.write(''.join(c + '\n' for c in out_src))
EOF

if [ -n "${OBRIN_CLANG_CHECK_ONLY:-}" ]; then
  grep -E -- "${OBRIN_CLANG_CHECK_ONLY}[^ ]* -fsyntax-only\$" "$list" >"$list.only" || true
  mv "$list.only" "$list"
fi
sources=$(wc -l <"$list")
if [ "$sources" -eq 0 ]; then
  echo "clang-check: no sources found to check" >&2
  exit 2
fi
errors="$build/clang-check.errors"
rm -rf "$errors"
mkdir -p "$errors"
# Each command runs from the build folder, as ninja runs it; a failing one leaves its
# output in a file of its own in the error folder.
run_all() {
  local file="$1"
  [ -s "$file" ] || return 0
  tr '\n' '\0' <"$file" | xargs -0 -n 1 -P "$jobs" bash -c '
    source="${3% -fsyntax-only}"
    source="${source##* }"
    out=$(cd "$1" && eval "$3" 2>&1) || { printf "%s\n%s\n\n" "FAILED: $source" "$out" >"$2/$$"; exit 1; }
  ' _ "$build" "$errors" || true
}
run_all "$list.pch"
if [ -n "$(ls -A "$errors")" ]; then
  cat "$errors"/* >&2
  echo "clang-check: the precompiled header does not build with clang" >&2
  exit 1
fi
run_all "$list"
if [ -n "$(ls -A "$errors")" ]; then
  cat "$errors"/* >&2
  failed=$(ls "$errors" | wc -l)
  echo "clang-check: $failed of $sources sources do not compile with clang" >&2
  exit 1
fi
echo "clang-check: $sources sources compile with clang"
if [ -n "$key" ]; then
  { mkdir -p "$stamps" && touch "$stamps/$key"; } 2>/dev/null || true
fi
