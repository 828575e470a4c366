#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: checks the prefix's COM ports, keeps one Wine server,
# the device bridge and a private X server running for the whole run, and hands over to CTest:
# first the Windows test programs, then the viewer's window tests, a Linux program built here
# from tests/windows that drives the Windows viewer in real windows. Arguments after the build
# folder go to both ctest runs.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: run-tests.sh BUILD_DIR [ctest args...]}")
shift
if [ ! -f "$build/viewer/morqa-capture.exe" ]; then
  echo "run-tests: no Windows viewer in $build/viewer: it did not build" >&2
  exit 1
fi
source "$here/wine-env.sh"
source "$root/scripts/private-xvfb.sh"

# The Linux side of the run (the device bridge and the window tests) is a CMake project of its
# own, built first: the link tests need the bridge before they start.
windows_tests="$build/window-tests"
if ! { cmake -S "$root/tests/windows" -B "$windows_tests" -DMORQA_WINDOWS_BUILD="$build" >"$windows_tests.log" 2>&1 &&
  cmake --build "$windows_tests" -j "${JOBS:-$(nproc)}" >>"$windows_tests.log" 2>&1; }; then
  echo "run-tests: the Linux side of the Windows tests did not build; the end of $windows_tests.log:" >&2
  tail -n 20 "$windows_tests.log" >&2
  exit 1
fi
bridge="$windows_tests/morqa-device-bridge"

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
  # Last: Wine's desktop process keeps a connection to it until the server has ended it.
  stop_private_xvfb
}
trap stop_helpers EXIT

# Before the Wine server starts: the desktop process it starts with the first program keeps the
# display it was given, and every window of the run goes through it. A test that wants no
# display takes it away from its own program only.
start_private_xvfb run-tests
export MORQA_TEST_DISPLAY="$DISPLAY"
export MORQA_WINE_DISPLAY="$DISPLAY"
wine_env "$build/wine"
wine_prepare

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
MORQA_DEVICE_BRIDGE_PORT=$(cat "$WINE_DIR/bridge.port")
export MORQA_DEVICE_BRIDGE_PORT

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=1

# After the Windows test programs, not beside them: the window tests map COM1 and COM5 to devices
# of their own, where the link tests' ports come and go through the bridge.
ctest --test-dir "$windows_tests" --output-on-failure "$@" || status=1
exit "$status"
