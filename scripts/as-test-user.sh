#!/usr/bin/env bash
# Runs a command as a normal user, for the tests of what a user without root meets (root passes
# by marks on a port that keep everyone else out). Run as root, it makes the user morqa-test
# first when it is missing and drops to it; run as anyone else, it runs the command as it is.
set -euo pipefail
user=${MORQA_TEST_USER:-morqa-test}
if [ "$(id -u)" != 0 ]; then exec "$@"; fi
if ! id -u "$user" >/dev/null 2>&1; then
  # Another run may make it at the same moment.
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    id -u "$user" >/dev/null
fi
as_user() { setpriv --reuid="$user" --regid="$user" --clear-groups --inh-caps=-all -- "$@"; }
# A build in a folder closed to others (root's home) is out of the user's reach: the command and
# the program it tests (MORQA_CAPTURE_PATH) are run from copies in a folder of their own.
if [ ! -x "$1" ] || as_user test -x "$1"; then
  # The environment stays (the test display, the tests' own variables); only the user changes.
  as_user "$@"
  exit
fi
stage=$(mktemp -d /tmp/morqa-as-user-XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
cp "$1" "$stage/"
command="$stage/$(basename "$1")"
shift
if [ -n "${MORQA_CAPTURE_PATH:-}" ]; then
  cp "$MORQA_CAPTURE_PATH" "$stage/"
  MORQA_CAPTURE_PATH="$stage/$(basename "$MORQA_CAPTURE_PATH")"
  export MORQA_CAPTURE_PATH
fi
status=0
as_user "$command" "$@" || status=$?
exit "$status"
