#!/usr/bin/env bash
# Rows 7h, 7i: the Windows build's processor time per frame under Wine against an earlier Windows
# build's, on the X server in DISPLAY (run-benchmarks.sh starts one). Keeps a Wine prefix of its
# own in the benchmark build (BENCH_BUILD/bench/wine), so that a Windows test run on the build's
# own prefix is left alone, and one Wine server for the whole run, whose process id the
# benchmark program is given.
#
#   wine-cpu-per-frame.sh BENCH_BUILD WINDOWS_BUILD [EARLIER_WINDOWS_BUILD]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(cd "$here/.." && pwd)
usage="usage: wine-cpu-per-frame.sh BENCH_BUILD WINDOWS_BUILD [EARLIER_WINDOWS_BUILD]"
bench=$(realpath "${1:?$usage}")/bench
program=$(realpath "${2:?$usage}")/viewer/morqa-capture.exe
earlier=${3:+$(realpath "$3")/viewer/morqa-capture.exe}
for exe in "$program" ${earlier:+"$earlier"}; do
  [ -f "$exe" ] || { echo "wine-cpu-per-frame: no $exe" >&2; exit 1; }
done
: "${DISPLAY:?wine-cpu-per-frame: no DISPLAY for the program windows}"

source "$root/scripts/windows/wine-env.sh"
export MORQA_WINE_DISPLAY="$DISPLAY"
wine_env "$bench/wine"
wine_prepare

server=
stop_server() {
  [ -z "$server" ] && return
  "$WINESERVER" -k 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w
# In the foreground (-f), as scripts/windows/run-tests.sh keeps it, so that it never leads a
# session and takes a benchmark's pseudo-terminal as its controlling terminal. Each step execs the
# next, so $! is the server's own process.
console_free_exec "$WINESERVER" -f -p >"$WINE_DIR/wineserver.log" 2>&1 &
server=$!
# The first program under a new server starts Wine's own services, which stay with the server:
# started here, so that their start-up falls in no measured span.
console_free "$WINE64" cmd /c exit </dev/null >>"$WINE_DIR/wineserver.log" 2>&1

"$bench/morqa-bench-wine-cpu-per-frame" "$root/scripts/windows/wine-run" "$WINE_DIR" "$server" "$program" \
  ${earlier:+"$earlier"}
