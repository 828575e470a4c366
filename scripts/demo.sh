#!/usr/bin/env bash
# The live demo: the device simulator streams on a pseudo-terminal of its own, which the viewer
# opens as COM1. Options after the build folder go to the simulator (morqa-sim --help), e.g.
# --fast or a picture file. The simulator is stopped when the viewer ends.
set -euo pipefail
build=${1:?usage: demo.sh BUILD_DIR [morqa-sim options...]}
shift

sim_output=$(mktemp)
"$build/tools/morqa-sim" --pty "$@" >"$sim_output" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$sim_output"' EXIT

# Its first line names the device: "device: PATH".
device=
for _ in $(seq 100); do
  device=$(sed -n 's/^device: //p' "$sim_output")
  [ -n "$device" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: the device simulator did not start:" >&2
    cat "$sim_output" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$device" ]; then
  echo "demo: the device simulator named no device:" >&2
  cat "$sim_output" >&2
  exit 1
fi

echo "demo: a simulated device is streaming on $device as COM1."
echo "demo: press 1 in the window to connect, d to disconnect, Escape to quit."
status=0
MORQA_COM1="$device" "$build/viewer/morqa-capture" || status=$?
exit "$status"
