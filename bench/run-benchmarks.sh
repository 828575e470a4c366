#!/usr/bin/env bash
# Runs every benchmark of a Release build folder, the real-program ones under a private X server,
# and prints one table: row, figure, the limit measured in the same run, their ratio, the target
# and whether it is met. Each program's own report goes to BUILD/bench/benchmarks.log.
set -euo pipefail
build=${1:?usage: run-benchmarks.sh BUILD_DIR}
bench="$build/bench"
log="$bench/benchmarks.log"
rows=$(mktemp)

source "$(dirname "$0")/../scripts/private-xvfb.sh"
trap 'stop_private_xvfb; rm -f "$rows"' EXIT
start_private_xvfb run-benchmarks
# The user's own renderer choice would change what the real program is measured with.
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION SDL_VIDEODRIVER

: >"$log"
run() {
  echo "== $* (load: $(cut -d' ' -f1-3 /proc/loadavg))" | tee -a "$log" >&2
  "$@" 2>>"$log" | grep '^ROW' >>"$rows" || echo "run-benchmarks: $1 failed, see $log" >&2
}

capture="$build/viewer/morqa-capture"
run "$bench/morqa-bench-stream" --benchmark_color=false
run "$bench/morqa-bench-decode-only" --benchmark_color=false
run "$bench/morqa-bench-screen-check" --benchmark_color=false
run "$bench/morqa-bench-pipe"
run "$bench/morqa-bench-recording"
run "$bench/morqa-bench-screen-latency" "$capture" "$bench/libmorqa_update_rect_probe.so" --reference "$(dirname "$0")/reference_viewer.py" "$bench/libmorqa_update_window_probe.so"
run "$bench/morqa-bench-idle-cost" "$capture"
run "$bench/morqa-bench-memory-use" "$capture"
run "$bench/morqa-bench-reconnect-time" "$capture"
run "$bench/morqa-bench-on-screen-text-cost" "$capture"
# The raw line file's drift, overhead and playing speed: real programs on pseudo-terminals, Python
# reading the files and the replayed line.
run /usr/bin/python3 "$(dirname "$0")/raw_line_figures.py" "$capture" "$build/tools/morqa-sim"
run "$bench/morqa-bench-headless-capture-rate" "$capture"
# The reference viewer runs with Debian's Python, which has the python3-* modules it needs.
# MORQA_BENCH_EARLIER_BUILD: an earlier build's morqa-capture, for the processor time per frame of
# the two side by side (row 7e).
run "$bench/morqa-bench-reference-comparison" "$capture" "$(dirname "$0")/reference_viewer.py" ${MORQA_BENCH_EARLIER_BUILD:+"$MORQA_BENCH_EARLIER_BUILD"}
# The web view with its watchers and headless Chromium, in Python beside the web view's tests.
run /usr/bin/python3 "$(dirname "$0")/serve_benchmark.py" "$capture"
# The web view under many connections: 1,000 watchers, 2,000 at once, 1,000 slow ones, the memory after.
run /usr/bin/python3 "$(dirname "$0")/serve_attack_benchmark.py" "$capture"
# The Windows build under Wine (rows 7h, 7i), where Wine and a Windows build (make windows-build)
# are there: MORQA_BENCH_WINDOWS_BUILD (build-windows beside this script's tree) and, for the
# comparison, MORQA_BENCH_EARLIER_WINDOWS_BUILD, an earlier build's Windows build folder.
windows_build=${MORQA_BENCH_WINDOWS_BUILD:-$(dirname "$0")/../build-windows}
if [ -f "$windows_build/viewer/morqa-capture.exe" ] && { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || command -v wine >/dev/null; }; then
  run bash "$(dirname "$0")/wine-cpu-per-frame.sh" "$build" "$windows_build" ${MORQA_BENCH_EARLIER_WINDOWS_BUILD:+"$MORQA_BENCH_EARLIER_WINDOWS_BUILD"}
else
  echo "== no Windows build in $windows_build or no Wine: rows 7h, 7i skipped" | tee -a "$log" >&2
fi

echo
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, Linux $(uname -r); load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
{
  printf 'ROW\tRow\tFigure\tLimit (same run)\tFigure/limit\tTarget\tMet\n'
  sort -t$'\t' -k2,2V "$rows"
} | awk -F'\t' '
  { for (i = 2; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } fields = NF }
  END {
    for (r = 1; r <= NR; ++r) {
      line = "|"
      for (i = 2; i <= fields; ++i) line = line " " sprintf("%-" width[i] "s", cell[r, i]) " |"
      print line
      if (r == 1) { line = "|"; for (i = 2; i <= fields; ++i) { dash = ""; for (k = 0; k < width[i] + 2; ++k) dash = dash "-"; line = line dash "|" } print line }
    }
  }'
