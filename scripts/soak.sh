#!/usr/bin/env bash
# Soak run (`make soak`; not part of the tests): the real program under a private X server, fed
# whole frames at full speed, reconnected every few seconds, alternately by the keys (d, then 1)
# and by the device pulling its cable and coming back under the same path, which the program
# connects to again by itself. Reports frames sent and shown, errors and
# resident memory at start and end. SOAK_SECONDS (600) sets the length, SOAK_RECONNECT_SECONDS (4)
# the pause between reconnects.
set -euo pipefail
build=${1:?usage: soak.sh BUILD_DIR}
# The preloaded probe needs a full path; a relative folder is taken from here.
case $build in /*) ;; *) build="$PWD/$build" ;; esac
seconds=${SOAK_SECONDS:-600}
every=${SOAK_RECONNECT_SECONDS:-4}
connected="Morqa Screen Capture - Conncted"
choosing="Selected Com Port (1-8)"

cmake --build "$build" -j 2 --target morqa-capture morqa-soak-device morqa_update_rect_probe >/dev/null || exit 1

source "$(dirname "$0")/private-xvfb.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb soak || exit 1

"$build/tools/soak/morqa-soak-device" "$work/com1" >"$work/device.out" 2>"$work/device.err" &
device=$!
pids+=("$device")
for _ in $(seq 100); do [ -L "$work/com1" ] && break; sleep 0.05; done

# The benchmarks' probe logs one line per window update, that is per frame shown.
MORQA_COM1="$work/com1" MORQA_UPDATE_RECT_LOG="$work/updates" \
  LD_PRELOAD="$build/bench/libmorqa_update_rect_probe.so" \
  "$build/viewer/morqa-capture" >"$work/viewer.out" 2>"$work/viewer.err" &
viewer=$!
pids+=("$viewer")

window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$viewer" 2>/dev/null | head -n 1 || true)
if [ -z "$window" ]; then
  echo "soak: the program's window did not appear" >&2; cat "$work/viewer.err" >&2; exit 1
fi

errors=0
error() { errors=$((errors + 1)); echo "soak: $(date +%T) $*" >&2; }
press() { xdotool key --window "$window" "$1"; }
# Waits up to 10 s for the caption; false when it did not come.
caption_becomes() {
  for _ in $(seq 200); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
connect() { press 1; caption_becomes "$connected" || error "no \"$connected\" after key 1"; }
backs() { grep -c ': back, connected$' "$work/viewer.out" || true; }
# Waits up to 10 s for the program's line that it has connected again by itself.
back_again() {
  for _ in $(seq 200); do
    [ "$(backs)" -gt "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
rss() { awk '/^VmRSS/ {print $2 " " $3}' "/proc/$viewer/status"; }

connect
sleep 2
rss_start=$(rss)
start=$SECONDS
keys=0
hangups=0
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  sleep "$every"
  kill -0 "$viewer" 2>/dev/null || { error "the program ended by itself"; break; }
  if [ $(((keys + hangups) % 2)) -eq 0 ]; then
    keys=$((keys + 1))
    press d
    caption_becomes "$choosing" || error "no \"$choosing\" after key d"
  else
    hangups=$((hangups + 1))
    before=$(backs)
    kill -USR1 "$device"
    # The device is back under the same path at once: no key, the program connects again.
    back_again "$before" || error "the program did not connect again by itself after the device hung up"
    caption_becomes "$connected" || error "no \"$connected\" after the device came back"
    continue
  fi
  connect
done
rss_end=$(rss)

press Escape
status=gone
for _ in $(seq 100); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$viewer" 2>/dev/null; then
  error "the program did not end on Escape"
else
  status=0
  wait "$viewer" || status=$?
  [ "$status" -eq 0 ] || error "the program ended with status $status"
fi
kill -TERM "$device"
wait "$device" || true
messages=$(grep -c . "$work/viewer.err" || true)
[ "$messages" -eq 0 ] || error "the program wrote $messages line(s) on standard error"
if [ -s "$work/device.err" ]; then error "the device side failed: $(head -n 1 "$work/device.err")"; fi

echo "soak: $((SECONDS - start)) s, reconnects: $keys by the keys, $hangups by the device hanging up"
echo "soak: device: $(cat "$work/device.out")"
echo "soak: frames shown (window updates): $(wc -l <"$work/updates" 2>/dev/null || echo unknown)"
echo "soak: resident memory: $rss_start at start, $rss_end at end"
echo "soak: exit status $status, errors: $errors"
if [ "$messages" -ne 0 ]; then sed 's/^/soak: program: /' "$work/viewer.err" | head -20; fi
[ "$errors" -eq 0 ]
