#!/usr/bin/env bash
# Builds and runs the whole suite under each sanitizer, each in its own folder (build-thread,
# build-address-undefined; unity builds through scripts/test.sh), then prints per build the
# entries passed and failed and the sanitizer reports found.
#   scripts/sanitize.sh                       both builds, thread first
#   scripts/sanitize.sh address,undefined     only these builds
#   OBRIN_JOBS=N scripts/sanitize.sh          parallel build and test jobs (default: all cores)
# A build's whole output is kept in <its folder>/sanitize.log; every entry's output, passing
# or not, in <its folder>/Testing/Temporary/LastTest.log. The exit status is 0 only when every
# build built, every entry passed and no sanitizer reported anything.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=(thread address,undefined)

# The report headers each sanitizer writes, one per report.
pattern='WARNING: ThreadSanitizer:|ERROR: AddressSanitizer:|ERROR: LeakSanitizer:'
pattern+='|runtime error:|ThreadSanitizer: (CHECK failed|nested bug)|AddressSanitizer: CHECK failed'

summary=()
status=0
for san in "${builds[@]}"; do
  folder="build-${san//,/-}"
  mkdir -p "$folder"
  log="$folder/sanitize.log"
  echo "sanitize: $san in $folder (log: $log)"
  rm -f "$folder/Testing/Temporary/LastTest.log"
  start=$(date +%s)
  # bash's `time` counts the CPU of every child: compiler, linker and tests.
  times="$(mktemp)"
  TIMEFORMAT='%U %S'
  { time OBRIN_SANITIZE="$san" OBRIN_UNITY=ON OBRIN_BENCH=OFF bash scripts/test.sh >"$log" 2>&1; } 2>"$times"
  rc=$?
  wall=$(($(date +%s) - start))
  read -r user sys <"$times" || true
  rm -f "$times"
  cpu=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%d", u + s }')

  tested="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)"
  total="$(sed -nE 's/.* tests failed out of ([0-9]+).*/\1/p' <<<"$tested")"
  failed="$(sed -nE 's/.*, ([0-9]+) tests failed out of.*/\1/p' <<<"$tested")"
  testwall="$(sed -nE 's/^Total Test time \(real\) = *([0-9.]+) sec.*/\1/p' "$log" | tail -n 1)"
  reports=0
  if [ -f "$folder/Testing/Temporary/LastTest.log" ]; then
    reports=$(grep -cE "$pattern" "$folder/Testing/Temporary/LastTest.log" || true)
  fi

  if [ -z "$tested" ]; then
    line="$san: did not build or test (exit $rc), see $log"
    status=1
  else
    line="$san: $((total - failed)) of $total entries passed, $failed failed;"
    line+=" $reports sanitizer reports; ${wall}s wall (tests ${testwall:-?}s), ${cpu}s CPU"
    if [ "$failed" -ne 0 ] || [ "$reports" -ne 0 ] || [ "$rc" -ne 0 ]; then
      status=1
      failures="$(sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$log" |
        sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+).*/\1/p' | paste -sd ' ' -)"
      [ -n "$failures" ] && line+=$'\n'"  failed: $failures"
      if [ "$reports" -ne 0 ]; then
        kinds="$(grep -oE "$pattern" "$folder/Testing/Temporary/LastTest.log" | sort |
          uniq -c | sed -E 's/^ +//' | paste -sd ',' - | sed 's/,/, /g')"
        line+=$'\n'"  reports: $kinds (in $folder/Testing/Temporary/LastTest.log)"
      fi
    fi
  fi
  summary+=("$line")
  echo "$line"
done

echo
echo "sanitize: summary"
for line in "${summary[@]}"; do echo "$line"; done
exit $status
