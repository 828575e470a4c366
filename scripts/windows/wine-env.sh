# Sourced by the Wine scripts: the prefix of one Windows build folder, its COM ports, and the
# checks that keep Wine away from the machine's own serial ports.
#
# WINE_DIR (<build>/wine) holds:
#   prefix/       the Wine prefix, made on first use
#   ports/comN    the stable paths COM1..COM<wine_ports> are mapped to; the device bridge points
#                 each at the slave of a pseudo-terminal of its own while a test uses it
# Every other COM name up to COM255 is mapped to nothing, so no test name can reach a real port.
# On these machines /dev/ttyS0 is the kernel console: Wine must never open it.

wine_ports=8

wine_env() {
  WINE_DIR=$(realpath -m "${1:?wine directory}")
  export WINEPREFIX="$WINE_DIR/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  WINE64=/usr/lib/wine/wine64
  WINESERVER=/usr/lib/wine/wineserver
  [ -x "$WINE64" ] || WINE64=$(command -v wine64 || command -v wine)
  [ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
}

# Runs a command where every /dev/ttyS* is /dev/null, so that even a Wine default that slipped
# past the mapping cannot touch a real port. Needs a private mount namespace (root); without one
# the mapping and wine_check_ports are the only guard, and the command says so.
console_free() {
  if unshare -m true 2>/dev/null; then
    unshare -m -- bash -c '
      set -e
      for dev in /dev/ttyS*; do
        [ -e "$dev" ] && mount --bind /dev/null "$dev"
      done
      exec "$@"' console_free "$@"
  else
    echo "wine: no private mount namespace here; relying on the COM port mapping alone" >&2
    "$@"
  fi
}

wine_ports_reg() {
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
  local n
  for n in $(seq 1 255); do
    if [ "$n" -le "$wine_ports" ]; then
      printf '"COM%d"="%s/ports/com%d"\n' "$n" "$WINE_DIR" "$n"
    else
      printf '"COM%d"=""\n' "$n"
    fi
  done
}

# Every mapped COM port must lead to its stable path, and each stable path that exists to a
# pseudo-terminal. Anything else stops the run before a program starts.
wine_check_ports() {
  local n link target
  for n in $(seq 1 "$wine_ports"); do
    link="$WINEPREFIX/dosdevices/com$n"
    target=$(readlink "$link" 2>/dev/null || true)
    if [ "$target" != "$WINE_DIR/ports/com$n" ]; then
      echo "wine: refusing to run: $link leads to '${target:-nothing}', not $WINE_DIR/ports/com$n" >&2
      return 1
    fi
    if [ -e "$target" ] || [ -L "$target" ]; then
      case $(realpath -m "$target") in
        /dev/pts/*) ;;
        *)
          echo "wine: refusing to run: $target leads to $(realpath -m "$target"), not a pseudo-terminal" >&2
          return 1
          ;;
      esac
    fi
  done
}

# Makes the prefix once (under a lock: test discovery may run several programs at a time) and
# checks its ports every time.
wine_prepare() {
  mkdir -p "$WINE_DIR/ports"
  (
    flock 9
    if [ ! -f "$WINE_DIR/.ready" ]; then
      rm -rf "$WINEPREFIX"
      console_free "$WINE64" wineboot --init >/dev/null 2>&1
      wine_ports_reg >"$WINE_DIR/ports.reg"
      console_free "$WINE64" regedit /S "Z:${WINE_DIR//\//\\}\\ports.reg"
      # Wine maps the ports when its server starts: restart it and let one program start so the
      # new mapping is in place before it is checked.
      "$WINESERVER" -k 2>/dev/null || true
      "$WINESERVER" -w
      console_free "$WINE64" cmd /c exit
      wine_check_ports
      touch "$WINE_DIR/.ready"
    fi
  ) 9>"$WINE_DIR/.lock"
  wine_check_ports
}
