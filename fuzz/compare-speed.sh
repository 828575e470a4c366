#!/usr/bin/env bash
# Measures the stream fuzzer's executions per second against an earlier build of it, side by side:
# for each seed both run at once, with the options run-fuzzer.sh gives them, from fresh copies of
# the committed seeds. The same seed makes both try the same inputs as long as their coverage
# stays alike, so each pair meets the same inputs and the same load. Prints one line per seed,
# with both figures, their coverage and the load average, then the medians.
#
#   compare-speed.sh EARLIER_BUILD BUILD SECONDS SEED...
set -euo pipefail
earlier=${1:?usage: compare-speed.sh EARLIER_BUILD BUILD SECONDS SEED...}
build=${2:?usage: compare-speed.sh EARLIER_BUILD BUILD SECONDS SEED...}
seconds=${3:?usage: compare-speed.sh EARLIER_BUILD BUILD SECONDS SEED...}
shift 3
[ "$#" -gt 0 ] || { echo "compare-speed: name at least one seed" >&2; exit 2; }
fuzz=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "EXECS_PER_SECOND COV FT" of one run.
measure() {
  local binary=$1 seed=$2 corpus
  corpus=$(mktemp -d "$work/corpus.XXXX")
  "$binary" -seed="$seed" -max_total_time="$seconds" -max_len=80000 -timeout=20 -rss_limit_mb=2048 \
    -dict="$fuzz/stream.dict" -print_final_stats=1 "$corpus" "$fuzz/corpus" 2>&1 |
    awk '/DONE/ { for (i = 1; i < NF; ++i) { if ($i == "cov:") cov = $(i + 1); if ($i == "ft:") ft = $(i + 1) } }
         /average_exec_per_sec/ { rate = $2 }
         END { print rate, cov, ft }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "seed  earlier exec/s cov ft  |  this exec/s cov ft  |  load average at start"
for seed in "$@"; do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  measure "$earlier/stream_fuzzer" "$seed" >"$work/earlier.$seed" &
  measure "$build/stream_fuzzer" "$seed" >"$work/this.$seed" &
  wait
  echo "$seed  $(cat "$work/earlier.$seed")  |  $(cat "$work/this.$seed")  |  $load"
done
echo "median exec/s: earlier $(cat "$work"/earlier.* | median), this $(cat "$work"/this.* | median)"
