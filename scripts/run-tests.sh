#!/usr/bin/env bash
# Runs the test suite of one build folder under a private X server, so that the real-window tests
# never touch the user's own display. Arguments after the folder go to ctest.
set -euo pipefail
build=${1:?usage: run-tests.sh BUILD_DIR [ctest args...]}
shift

exec {fd}<> <(:)
xvfb_log=$(mktemp)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$xvfb_log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$xvfb_log"' EXIT
if ! read -r -t 20 -u "$fd" display_number; then
  echo "run-tests: Xvfb did not start:" >&2
  cat "$xvfb_log" >&2
  exit 1
fi
export DISPLAY=":$display_number"
export MORQA_TEST_DISPLAY="$DISPLAY"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
