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
# The environment stays (the test display, the tests' own variables); only the user changes.
exec setpriv --reuid="$user" --regid="$user" --clear-groups --inh-caps=-all -- "$@"
