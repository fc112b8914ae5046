#!/bin/sh
# Runs every variant of bench_sqlite in a process of its own, so that what one variant
# leaves behind (a grown heap, warm pages, the file system's state) does not move the
# figures of the next, and prints the layer's times as ratios of the raw API's.
#
#   bench/bench_sqlite.sh [program [benchmark options]]
#       program: default build-release/bench/bench_sqlite; with --benchmark_repetitions=N
#       each figure is the median of N repetitions.
#
# Ratios: insert layer / raw with the statement prepared once (Insert_RawReuse), select
# layer / raw; each for a plain (0) and a keyed (1) database, in real time and in CPU time
# (the steadier of the two on a busy machine). Times are in ms.
set -eu
program=${1:-build-release/bench/bench_sqlite}
[ $# -gt 0 ] && shift
[ -x "$program" ] || { echo "no benchmark program at $program" >&2; exit 1; }

variants="Insert_Layer Insert_RawCycle Insert_RawReuse Select_Layer Select_Raw"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for key in 0 1; do
    for variant in $variants; do
        "$program" --benchmark_filter="^BM_$variant/$key/" --benchmark_format=csv "$@" \
            2>/dev/null | awk -F, -v v="$variant" -v k="$key" '
                $1 ~ /_median"$/ { median = $3 " " $4 }
                $1 ~ /^"BM_/ && $1 !~ /_(mean|median|stddev|cv)"$/ { single = $3 " " $4 }
                END { print v, k, (median != "" ? median : single) }' >>"$results"
    done
done
awk '
    { real[$1 "/" $2] = $3; cpu[$1 "/" $2] = $4
      printf "%-16s %s %10.1f ms real %10.1f ms cpu\n", $1, $2, $3, $4 }
    END {
        for (k = 0; k <= 1; ++k) {
            printf "key %d: insert layer/raw %.2fx real %.2fx cpu; select layer/raw %.2fx real %.2fx cpu\n",
                k, real["Insert_Layer/" k] / real["Insert_RawReuse/" k],
                cpu["Insert_Layer/" k] / cpu["Insert_RawReuse/" k],
                real["Select_Layer/" k] / real["Select_Raw/" k],
                cpu["Select_Layer/" k] / cpu["Select_Raw/" k]
        }
    }' "$results"
