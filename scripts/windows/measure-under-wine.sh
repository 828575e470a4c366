#!/usr/bin/env bash
# Figures of the Windows viewer under Wine; not a test. On a private X server:
#   1. the viewer's own CPU time (utime + stime of its process) over 10 s with no port connected;
#   2. its picture of the simulator's palette chart against the Linux viewer's, pixel for pixel
#      (/usr/bin/compare -metric AE: the number of pixels that differ).
#   measure-under-wine.sh WINDOWS_BUILD LINUX_BUILD OUT_DIR
# OUT_DIR gets linux-chart.png, windows-chart.png and chart-difference.png.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(cd "$here/../.." && pwd)
windows_build=$(realpath "${1:?usage: measure-under-wine.sh WINDOWS_BUILD LINUX_BUILD OUT_DIR}")
linux_build=$(realpath "${2:?usage: measure-under-wine.sh WINDOWS_BUILD LINUX_BUILD OUT_DIR}")
out=$(realpath -m "${3:?usage: measure-under-wine.sh WINDOWS_BUILD LINUX_BUILD OUT_DIR}")
mkdir -p "$out"
source "$here/wine-env.sh"
source "$root/scripts/private-xvfb.sh"

started=()
stop_all() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -z "${WINESERVER:-}" ] || "$WINESERVER" -k 2>/dev/null || true
  rm -f "${WINE_DIR:-/nonexistent}/ports/com1"
  stop_private_xvfb
}
trap stop_all EXIT
start_private_xvfb measure
export MORQA_WINE_DISPLAY="$DISPLAY"
wine_env "$windows_build/wine"
wine_prepare
# One Wine server for the whole run, kept out of the figures, as scripts/windows/run-tests.sh does.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w
console_free_exec "$WINESERVER" -f -p >"$out/wineserver.log" 2>&1 &
server=$!
started+=("$server")
console_free "$WINE64" cmd /c exit </dev/null >>"$out/wineserver.log" 2>&1

window_of() {
  local pid=$1 window
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  echo "measure: no window for process $pid" >&2
  return 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The viewer's process alone, and beside it the Wine server, which carries out part of every
# Windows call (the serial reads among them) in its own process.
measure_idle() {
  local viewer_before server_before viewer_after server_after
  viewer_before=$(cpu_ticks "$windows_viewer")
  server_before=$(cpu_ticks "$server")
  sleep 10
  viewer_after=$(cpu_ticks "$windows_viewer")
  server_after=$(cpu_ticks "$server")
  echo "viewer process $windows_viewer: utime+stime $viewer_before -> $viewer_after ticks ($ticks_per_second per second) over 10 s:" \
    "$(awk -v t=$((viewer_after - viewer_before)) -v hz="$ticks_per_second" 'BEGIN {printf "%.2f%% of a core", 100 * t / hz / 10}')"
  echo "Wine server $server: $server_before -> $server_after ticks"
}

# The simulator's pseudo-terminal, from the first line it prints.
simulator_device() {
  local output=$1
  for _ in $(seq 200); do
    if grep -q '^device: ' "$output" 2>/dev/null; then
      sed -n 's/^device: //p' "$output" | head -n 1
      return 0
    fi
    sleep 0.05
  done
  echo "measure: the simulator printed no device" >&2
  return 1
}

start_windows_viewer() {
  "$here/wine-run" "$WINE_DIR" "$windows_build/viewer/morqa-capture.exe" >"$out/windows-viewer.out" 2>&1 &
  windows_viewer=$!
  started+=("$windows_viewer")
  windows_window=$(window_of "$windows_viewer")
  # Ready once it has listed the ports, right before its event loop.
  for _ in $(seq 300); do grep -q '^key 8:' "$out/windows-viewer.out" && break; sleep 0.1; done
}

SECONDS=0
echo "== idle CPU of the Windows viewer under Wine, no port connected"
start_windows_viewer
sleep 2
ticks_per_second=$(getconf CLK_TCK)
measure_idle

echo "== idle CPU of the Windows viewer under Wine, connected to COM1, a device that sends nothing"
# The device's end of a pseudo-terminal that stays quiet; its slave is what COM1 opens.
/usr/bin/python3 -c 'import os, pty, time
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
time.sleep(600)' >"$out/quiet-device.out" &
started+=("$!")
for _ in $(seq 100); do [ -s "$out/quiet-device.out" ] && break; sleep 0.05; done
ln -sfn "$(head -n 1 "$out/quiet-device.out")" "$WINE_DIR/ports/com1.new"
mv -T "$WINE_DIR/ports/com1.new" "$WINE_DIR/ports/com1"
xdotool key --window "$windows_window" 1
for _ in $(seq 200); do [ "$(xdotool getwindowname "$windows_window")" = "Morqa Screen Capture - Conncted" ] && break; sleep 0.1; done
echo "caption: $(xdotool getwindowname "$windows_window")"
sleep 2
measure_idle
xdotool key --window "$windows_window" Escape
wait "$windows_viewer" || true

echo "($SECONDS s so far)"
echo "== the palette chart, Linux viewer"
"$linux_build/tools/morqa-sim" --pty --fast --scene chart >"$out/linux-sim.out" 2>&1 &
started+=("$!")
device=$(simulator_device "$out/linux-sim.out")
keys=()
for n in 2 3 4 5 6 7 8; do keys+=("MORQA_COM$n=/nonexistent/morqa-measure-COM$n"); done
env "${keys[@]}" MORQA_COM1="$device" "$linux_build/viewer/morqa-capture" >"$out/linux-viewer.out" 2>&1 &
linux_viewer=$!
started+=("$linux_viewer")
linux_window=$(window_of "$linux_viewer")
sleep 0.5
xdotool key --window "$linux_window" 1
# The whole chart has arrived once the picture stops changing and is no longer black.
previous=
for _ in $(seq 120); do
  sleep 1
  xwd -silent -id "$linux_window" | /usr/bin/convert xwd:- png:"$out/linux-chart.png"
  # The pixels alone: a PNG carries the time it was written.
  sum=$(/usr/bin/convert "$out/linux-chart.png" rgb:- | md5sum)
  [ "$sum" = "$previous" ] && [ "$(/usr/bin/convert "$out/linux-chart.png" -format '%[fx:maxima]' info:)" != 0 ] && break
  previous=$sum
done
xdotool key --window "$linux_window" Escape
wait "$linux_viewer" || true

echo "($SECONDS s so far)"
echo "== the palette chart, Windows viewer under Wine (its client area cut out of Wine's frame)"
"$linux_build/tools/morqa-sim" --pty --fast --scene chart >"$out/windows-sim.out" 2>&1 &
started+=("$!")
device=$(simulator_device "$out/windows-sim.out")
ln -sfn "$device" "$WINE_DIR/ports/com1.new"
mv -T "$WINE_DIR/ports/com1.new" "$WINE_DIR/ports/com1"
start_windows_viewer
xdotool key --window "$windows_window" 1
read -r width height < <(xwininfo -id "$windows_window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
border=$(((width - 320) / 2))
top=$((height - 240 - border))
start_time=$(date +%s)
# Wine's serial layer moves about 4 kB/s: the 76,805 bytes of the chart take about 20 s.
for _ in $(seq 180); do
  sleep 1
  xwd -silent -id "$windows_window" | /usr/bin/convert xwd:- -crop "320x240+$border+$top" +repage png:"$out/windows-chart.png"
  /usr/bin/compare -metric AE "$out/linux-chart.png" "$out/windows-chart.png" null: 2>/dev/null && break
done
echo "chart on screen after about $(($(date +%s) - start_time)) s"
xdotool key --window "$windows_window" Escape
wait "$windows_viewer" || true

echo "($SECONDS s so far)"
echo "== /usr/bin/compare -metric AE linux-chart.png windows-chart.png"
/usr/bin/compare -metric AE "$out/linux-chart.png" "$out/windows-chart.png" "$out/chart-difference.png" 2>&1 || true
echo
