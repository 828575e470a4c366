# shellcheck shell=bash
# Sourced by the scripts that run real windows: an X server of their own (Xvfb), so that nothing
# touches the user's display. start_private_xvfb exports DISPLAY for it; the caller's EXIT trap
# calls stop_private_xvfb.
start_private_xvfb() {
  local who=$1 fd number
  exec {fd}<> <(:)
  private_xvfb_log=$(mktemp)
  # Room for the window at the largest zoom, 1920 x 1440: parts off the screen have no pixels.
  Xvfb -displayfd "$fd" -screen 0 2048x1536x24 -nolisten tcp >"$private_xvfb_log" 2>&1 &
  private_xvfb_pid=$!
  if ! read -r -t 20 -u "$fd" number; then
    echo "$who: Xvfb did not start:" >&2
    cat "$private_xvfb_log" >&2
    return 1
  fi
  exec {fd}<&-
  export DISPLAY=":$number"
}

stop_private_xvfb() {
  if [ -n "${private_xvfb_pid:-}" ]; then
    kill "$private_xvfb_pid" 2>/dev/null || true
    wait "$private_xvfb_pid" 2>/dev/null || true
  fi
  rm -f "${private_xvfb_log:-}"
}
