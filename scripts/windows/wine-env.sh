# shellcheck shell=bash
# Sourced by the Wine scripts: the prefix of one Windows build folder, its COM ports, and the
# checks that keep Wine away from the machine's own serial ports.
#
# WINE_DIR (<build>/wine) holds:
#   prefix/       the Wine prefix, made on first use
#   ports/comN    the stable paths COM1..COM<wine_ports> are mapped to; the device bridge points
#                 each at the slave of a pseudo-terminal of its own while a test uses it
# No other COM name may exist: on these machines /dev/ttyS0 is the kernel console, which Wine
# must never open (console_free hides it, wine_check_ports makes sure).

wine_ports=8

wine_env() {
  WINE_DIR=$(realpath -m "${1:?wine directory}")
  export WINEPREFIX="$WINE_DIR/prefix"
  export WINEDEBUG=-all
  # winemenubuilder would copy every Start-menu shortcut (the installer's) into the menus of this
  # machine's own desktop, outside the prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  # Only a display named for Wine on purpose, a test's own X server, is ever shown to it.
  if [ -n "${MORQA_WINE_DISPLAY:-}" ]; then export DISPLAY="$MORQA_WINE_DISPLAY"; fi
  WINE64=/usr/lib/wine/wine64
  WINESERVER=/usr/lib/wine/wineserver
  [ -x "$WINE64" ] || WINE64=$(command -v wine64 || command -v wine)
  [ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
}

# Runs a command in a private mount namespace whose /dev has no serial device at all, only what
# Wine needs (and /dev/pts, where the test ports are). Wine gives every serial device it finds a
# COM name of its own, whatever the registry says; hiding them is the only way to keep it from
# the console. Needs root for the namespace; without one nothing runs.
console_free_check() {
  if ! unshare -m true 2>/dev/null; then
    echo "wine: refusing to run: no private mount namespace here (run as root) to hide /dev/ttyS0, the kernel console" >&2
    return 1
  fi
}

console_free_script='
    set -e
    real=$(mktemp -d)
    mount --rbind /dev "$real"
    mount -t tmpfs -o mode=755 morqa-dev /dev
    for node in null zero full random urandom tty ptmx; do
      [ -e "$real/$node" ] || continue
      touch "/dev/$node"
      mount --bind "$real/$node" "/dev/$node"
    done
    for dir in pts shm; do
      mkdir "/dev/$dir"
      mount --rbind "$real/$dir" "/dev/$dir"
    done
    ln -s /proc/self/fd /dev/fd
    ln -s /proc/self/fd/0 /dev/stdin
    ln -s /proc/self/fd/1 /dev/stdout
    ln -s /proc/self/fd/2 /dev/stderr
    umount -l "$real"
    rmdir "$real"
    exec "$@"'

console_free() {
  console_free_check || return 1
  unshare -m -- bash -c "$console_free_script" console_free "$@"
}

# The same, in place of the calling shell: the command keeps its process id, so that whoever
# started the shell can find the program's windows by it and reads the program's exit status.
console_free_exec() {
  console_free_check || return 1
  exec unshare -m -- bash -c "$console_free_script" console_free "$@"
}

wine_ports_reg() {
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
  local n
  for n in $(seq 1 "$wine_ports"); do
    printf '"COM%d"="%s/ports/com%d"\n' "$n" "$WINE_DIR" "$n"
  done
  # The tests' X servers run no window manager: Wine draws the window's frame itself instead of
  # waiting two seconds for one at every window it hides or destroys.
  printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n'
}

# Each of COM1..COM<wine_ports> must lead to its stable path, each stable path that exists to a
# pseudo-terminal, and no other COM name anywhere. Anything else stops the run before a program starts.
wine_check_ports() {
  local n link target
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -e "$link" ] || [ -L "$link" ] || continue
    n=${link##*/com}
    if ! [[ $n =~ ^[0-9]+$ ]] || [ "$n" -lt 1 ] || [ "$n" -gt "$wine_ports" ]; then
      echo "wine: refusing to run: $link leads to '$(readlink "$link")'; only COM1..COM$wine_ports may be mapped" >&2
      return 1
    fi
  done
  for n in $(seq 1 "$wine_ports"); do
    link="$WINEPREFIX/dosdevices/com$n"
    target=$(readlink "$link" 2>/dev/null || true)
    if [ "$target" != "$WINE_DIR/ports/com$n" ]; then
      echo "wine: refusing to run: $link leads to '${target:-nothing}', not $WINE_DIR/ports/com$n" >&2
      return 1
    fi
    # Read once: the bridge repoints and removes these links while tests run.
    target=$(readlink "$target" 2>/dev/null) || continue
    case $target in
      /dev/pts/[0-9]*) ;;
      *)
        echo "wine: refusing to run: $WINE_DIR/ports/com$n leads to $target, not a pseudo-terminal" >&2
        return 1
        ;;
    esac
  done
}

# Wine links the user's Desktop, Pictures, Documents... to folders of this machine's home; in the
# prefix they are folders of its own, so that what a test saves there stays in the build folder.
wine_own_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    rm "$link"
    mkdir "$link"
  done
}

# Makes the prefix once (under a lock: test discovery may run several programs at a time) and
# checks its ports every time.
wine_prepare() {
  mkdir -p "$WINE_DIR/ports"
  (
    flock 9
    # Named after what the prefix holds, so that a prefix made before it held all of it is made anew.
    if [ ! -f "$WINE_DIR/.ready-own-folders" ]; then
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
      wine_own_folders
      touch "$WINE_DIR/.ready-own-folders"
    fi
  ) 9>"$WINE_DIR/.lock"
  wine_check_ports
}
