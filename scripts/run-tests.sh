#!/usr/bin/env bash
# Runs the test suite of one build folder under a private X server, so that the real-window tests
# never touch the user's own display. Arguments after the folder go to ctest.
set -euo pipefail
build=${1:?usage: run-tests.sh BUILD_DIR [ctest args...]}
shift

source "$(dirname "$0")/private-xvfb.sh"
trap stop_private_xvfb EXIT
start_private_xvfb run-tests
export MORQA_TEST_DISPLAY="$DISPLAY"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
