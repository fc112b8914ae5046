#!/bin/sh
# Runs every variant of bench_sqlite in a process of its own, so that what one variant
# leaves behind (a grown heap, warm pages, the file system's state) does not move the
# figures of the next, and prints the layer's times as ratios of the raw API's.
#
#   bench/bench_sqlite.sh [program]      (default: build-release/bench/bench_sqlite)
#
# Ratios: insert layer / raw with the statement prepared once (Insert_RawReuse), select
# layer / raw; each for a plain (0) and a keyed (1) database. Times are real time in ms.
set -eu
program=${1:-build-release/bench/bench_sqlite}
[ -x "$program" ] || { echo "no benchmark program at $program" >&2; exit 1; }

variants="Insert_Layer Insert_RawCycle Insert_RawReuse Select_Layer Select_Raw"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for key in 0 1; do
    for variant in $variants; do
        "$program" --benchmark_filter="^BM_$variant/$key/" --benchmark_format=csv 2>/dev/null |
            awk -F, -v v="$variant" -v k="$key" '$1 ~ /^"BM_/ { print v, k, $3 }' >>"$results"
    done
done
awk '
    { t[$1 "/" $2] = $3; printf "%-16s %s %10.1f ms\n", $1, $2, $3 }
    END {
        for (k = 0; k <= 1; ++k) {
            printf "key %d: insert layer/raw %.2fx, layer/raw cycle %.2fx; select layer/raw %.2fx\n", k,
                t["Insert_Layer/" k] / t["Insert_RawReuse/" k],
                t["Insert_Layer/" k] / t["Insert_RawCycle/" k],
                t["Select_Layer/" k] / t["Select_Raw/" k]
        }
    }' "$results"
