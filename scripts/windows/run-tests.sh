#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: checks the prefix's COM ports, keeps one Wine server
# and the device bridge running for the whole run, then hands over to CTest. Arguments after the
# build folder go to ctest.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:?usage: run-tests.sh BUILD_DIR [ctest args...]}")
shift
source "$here/wine-env.sh"
wine_env "$build/wine"
wine_prepare

bridge="$build/device-bridge"
if [ ! -x "$bridge" ] || [ "$here/device_bridge.cpp" -nt "$bridge" ]; then
  c++ -std=c++20 -O2 -Wall -Wextra -o "$bridge" "$here/device_bridge.cpp"
fi

server_pid=
bridge_pid=
stop_helpers() {
  if [ -n "$bridge_pid" ]; then
    kill "$bridge_pid" 2>/dev/null || true
    wait "$bridge_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_helpers EXIT

# A server left by test discovery during the build would keep ours from starting.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w
# One server for the whole run spares each test its start-up. It stays in the foreground (-f) so
# that it never leads a session: a session leader takes the first terminal it opens, a test's
# pseudo-terminal, as its controlling terminal, and is sent SIGHUP when that test unplugs it.
console_free "$WINESERVER" -f -p >"$WINE_DIR/wineserver.log" 2>&1 &
server_pid=$!
# The first program under a new server starts Wine's own services, which stay with the server and
# keep the output they inherit open: started from a test, they would keep CTest waiting on it.
console_free "$WINE64" cmd /c exit </dev/null >>"$WINE_DIR/wineserver.log" 2>&1

rm -f "$WINE_DIR/bridge.port"
"$bridge" "$WINE_DIR/ports" "$wine_ports" "$WINE_DIR/bridge.port" 2>"$WINE_DIR/bridge.log" &
bridge_pid=$!
for _ in $(seq 100); do
  [ -s "$WINE_DIR/bridge.port" ] && break
  kill -0 "$bridge_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$WINE_DIR/bridge.port" ]; then
  echo "run-tests: the device bridge did not start:" >&2
  cat "$WINE_DIR/bridge.log" >&2
  exit 1
fi
export MORQA_DEVICE_BRIDGE_PORT=$(cat "$WINE_DIR/bridge.port")

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
