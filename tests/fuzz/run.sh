#!/usr/bin/env bash
# Runs fuzzers of an OBRIN_FUZZ=ON build for a while each, one process at a time, and keeps
# going past a fault: each fault's input lands in the output folder as crash-*, oom-* or
# timeout-*, to be judged and, once mended, added to the target's corpus.
#   tests/fuzz/run.sh BUILD_DIR SECONDS OUT_DIR [TARGET...]     (all targets by default)
#   OBRIN_FUZZ_MAX_LEN=N                     longest input tried (4096 by default)
#   OBRIN_FUZZ_RUN_LIMIT=S                   a run of a threaded target (pushed messages, data
#                                            packages) past S seconds aborts (8, within the
#                                            fuzzer's own time-out of 10 s)
# New inputs the fuzzer finds go to OUT_DIR/<target>/new, never into the checked-in corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1" seconds="$2" out="$3"
shift 3
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(ls "$here/corpus"))
fi
export TZ=Asia/Shanghai
export OBRIN_FUZZ_RUN_LIMIT="${OBRIN_FUZZ_RUN_LIMIT:-8}"
for target in "${targets[@]}"; do
  mkdir -p "$out/$target/new"
  # One small input that takes more than 512 MB at once or 10 s (an image bomb,
  # exploding nested lists) is a fault in itself, and stalls the run no longer than that.
  "$build/tests/fuzz/fuzz_$target" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
    -max_len="${OBRIN_FUZZ_MAX_LEN:-4096}" -print_final_stats=1 -artifact_prefix="$out/$target/" \
    "$out/$target/new" "$here/corpus/$target" >"$out/$target/log" 2>&1 || true
  runs=$(grep -o '^#[0-9]*' "$out/$target/log" | tail -1 | tr -d '#')
  faults=$(find "$out/$target" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'oom-*' \
    -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'leak-*' | wc -l)
  echo "$target: ${runs:-0} executions in ${seconds}s, $faults fault inputs"
done
