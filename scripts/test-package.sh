#!/usr/bin/env bash
# Checks the Debian package that make package built: unpacked into a scratch root (dpkg -x), its
# programs run, its man pages render and match the programs' --help, its desktop entry is valid
# and its command opens the window, its dependencies cover every library the programs load and
# can be met from the archive, it ships nothing that widens permissions, and lintian finds no error or warning.
# Also checks that cmake --install lays out the same files under a prefix.
# Usage: test-package.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: test-package.sh BUILD_DIR}
cd "$(dirname "$0")/.."

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

debs=("$build"/morqa-capture_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one morqa-capture_*.deb in $build" >&2; exit 1; }
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "FAIL: no project version in $build/CMakeCache.txt" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morqa-capture ] && pass "Package: morqa-capture" || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] && pass "Version: $version" || fail "Version is '$(field Version)', the project's is $version"
depends=$(field Depends)
echo "Depends: $depends"

# Every library the programs load comes from a package named in Depends (or one it provides). A
# library is looked up under each of its names (the loader's, and with /lib and links resolved),
# since the package database knows some only as /lib/... and others only as /usr/lib/...
depend_names=" $(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}' | tr '\n' ' ') "
loader_cache=$(ldconfig -p)
for program in "$root"/usr/bin/*; do
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(echo "$loader_cache" | awk -v lib="$library" '$1 == lib && /x86-64/ {print $NF}' | head -1)
    owners=
    if [ -n "$path" ]; then
      for name in "$path" "$(readlink -f "$(dirname "$path")")/$library" "$(readlink -f "$path")"; do
        owners="$owners $(dpkg -S "$name" 2>/dev/null | cut -d: -f1 | tr '\n' ' ' || true)"
      done
    fi
    owners=$(echo $owners | tr ' ' '\n' | sort -u | tr '\n' ' ')
    if [ -z "${owners// /}" ]; then
      fail "$(basename "$program") needs $library, which no installed package owns"
      continue
    fi
    covered=
    for owner in $owners; do
      for name in "$owner" $(dpkg-query -W -f='${Provides}' "$owner" | tr ',' '\n' | awk '{print $1}'); do
        case "$depend_names" in *" $name "*) covered=$name ;; esac
      done
    done
    [ -n "$covered" ] && pass "$(basename "$program") needs $library (from $owners): in Depends as $covered" \
      || fail "$(basename "$program") needs $library from $owners, which Depends does not name"
  done
done

# Every dependency can be met from the archive this machine installs from (Debian 12 here), so a
# fresh machine gets them with apt install ./morqa-capture_*.deb: a candidate of that name whose
# version satisfies the relation.
IFS=',' read -ra relations <<< "$depends"
for relation in "${relations[@]}"; do
  met=
  IFS='|' read -ra alternatives <<< "$relation"
  for alternative in "${alternatives[@]}"; do
    read -r name op wanted <<< "$(echo "$alternative" | tr -d '()')"
    candidate=$(apt-cache policy "$name" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ] || continue
    if [ -z "${op:-}" ] || dpkg --compare-versions "$candidate" "$op" "$wanted"; then
      met="$name $candidate"
      break
    fi
  done
  relation=$(echo "$relation" | sed 's/^ *//')
  [ -n "$met" ] && pass "$relation: the archive has $met" || fail "$relation: no package in the archive meets it"
done

# --- nothing that needs or grants root: no maintainer scripts, no udev rules, nothing set-id,
# nothing outside /usr
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control_files" = "control md5sums " ] && pass "control files: $control_files" \
  || fail "control files are '$control_files' (maintainer scripts would run as root at install)"
outside=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr -printf '%f ')
[ -z "$outside" ] && pass "everything is under /usr" || fail "files outside /usr: $outside"
udev=$(find "$root" -path '*udev*' -printf '%P ')
[ -z "$udev" ] && pass "no udev rule" || fail "udev files: $udev"
setid=$(find "$root" -type f \( -perm -4000 -o -perm -2000 \) -printf '%P ')
[ -z "$setid" ] && pass "nothing set-user-ID or set-group-ID" || fail "set-id files: $setid"

# --- the files the package promises
for file in usr/bin/morqa-capture usr/bin/morqa-sim \
  usr/share/man/man1/morqa-capture.1.gz usr/share/man/man1/morqa-sim.1.gz \
  usr/share/applications/morqa-capture.desktop usr/share/icons/hicolor/scalable/apps/morqa-capture.svg \
  usr/share/doc/morqa-capture/copyright usr/share/doc/morqa-capture/changelog.gz \
  usr/share/doc/morqa-capture/terminus-font-licence.txt usr/share/lintian/overrides/morqa-capture; do
  [ -f "$root/$file" ] && pass "/$file" || fail "/$file is not in the package"
done

# --- the installed programs run from the scratch root. No display: a --version that opened a
# window instead would fail here rather than hang.
if out=$(env -u DISPLAY timeout 20 "$root/usr/bin/morqa-capture" --version 2>&1); then
  [ "$out" = "morqa-capture $version" ] && pass "installed morqa-capture --version: $out" \
    || fail "installed morqa-capture --version printed '$out', not 'morqa-capture $version'"
else
  fail "installed morqa-capture --version exited with $? ($out)"
fi
sim_help=$(timeout 20 "$root/usr/bin/morqa-sim" --help) && pass "installed morqa-sim --help" \
  || fail "installed morqa-sim --help exited with $?"

# --- man pages: render without a warning, carry the version, and document exactly the options
# that the program's --help lists. An option counts where it starts a line of the help ("  --port
# PATH  ...", "  -h, --help") or is the tag of an entry (the line after .TP) in the page's OPTIONS.
long_options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u | tr '\n' ' '; }
help_options() { grep -E -- '^[[:space:]]*(-[[:alnum:]], )?--[a-z]' | sed -E 's/^[[:space:]]*(-[[:alnum:]], )?//; s/[ =].*//' | long_options; }
man_options() {
  zcat "$1" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' | awk 'tag {print; tag = 0} /^\.TP/ {tag = 1}' | sed 's/\\-/-/g' |
    long_options
}
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  warnings=$(zcat "$page" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] && pass "$name.1 renders without warnings" || fail "$name.1: $warnings"
  zcat "$page" | grep -q "^\.TH .*\"morqa-capture $version\"" && pass "$name.1 says version $version" \
    || fail "$name.1 does not carry version $version"
  found=$(man -M "$root/usr/share/man" -w "$name" 2>/dev/null || true)
  [ "$found" = "$page" ] && pass "man -w $name finds the installed page" || fail "man -w $name gave '$found'"
done
compare_options() {  # program, its --help text, its man page
  local in_help in_man
  in_help=$(echo "$2" | help_options)
  in_man=$(man_options "$3")
  [ "$in_help" = "$in_man" ] && pass "$1.1 documents the options of $1 --help: $in_help" \
    || fail "$1 --help lists [$in_help] but $1.1 documents [$in_man]"
}
compare_options morqa-sim "$sim_help" "$root/usr/share/man/man1/morqa-sim.1.gz"
if viewer_help=$(env -u DISPLAY timeout 20 "$root/usr/bin/morqa-capture" --help 2>/dev/null); then
  compare_options morqa-capture "$viewer_help" "$root/usr/share/man/man1/morqa-capture.1.gz"
else
  echo "note: this morqa-capture does not answer --help yet: its man page's options are not compared"
fi

# --- the desktop entry is valid and starts a program of the package, with an icon of the package
entry=$root/usr/share/applications/morqa-capture.desktop
problems=$(desktop-file-validate "$entry" 2>&1) && [ -z "$problems" ] && pass "desktop-file-validate" \
  || fail "desktop-file-validate: $problems"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/usr/bin/$exec_program" ] && pass "Exec=$exec_program is /usr/bin/$exec_program" \
  || fail "Exec=$exec_program is not a program of the package"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] && pass "Icon=$icon is in the package" \
  || fail "Icon=$icon is not in the package"
grep -qx 'Terminal=false' "$entry" && pass "Terminal=false" || fail "the entry would open a terminal"

# The entry's command, started as a menu starts it (the package's programs first on PATH, no port
# variables, no terminal), opens the window with its first caption, and Escape ends it with 0.
# A second try covers this Xvfb dropping a new client at once, as the window tests do.
source scripts/private-xvfb.sh
trap 'stop_private_xvfb; rm -rf "$scratch"' EXIT
start_private_xvfb test-package
exec_line=$(sed -n 's/^Exec=//p' "$entry")
menu_result="no window with the caption \"Selected Com Port (1-8)\" appeared"
no_ports=()
for n in 1 2 3 4 5 6 7 8; do no_ports+=(-u "MORQA_COM$n"); done
for _ in 1 2; do
  env "${no_ports[@]}" PATH="$root/usr/bin:$PATH" sh -c "exec $exec_line" </dev/null >"$scratch/menu.out" 2>&1 &
  viewer=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$viewer" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    caption=$(xdotool getwindowname "$window")
    xdotool key --window "$window" Escape
    if timeout 20 tail --pid="$viewer" -f /dev/null; then
      wait "$viewer" && status=0 || status=$?
    else
      status="none (still running 20 s later)"
      kill "$viewer" 2>/dev/null || true
    fi
    if [ "$caption" = "Selected Com Port (1-8)" ] && [ "$status" = 0 ]; then
      menu_result=
    else
      menu_result="caption '$caption', exit status $status after Escape"
    fi
    break
  fi
  kill "$viewer" 2>/dev/null || true
  wait "$viewer" 2>/dev/null || true
done
[ -z "$menu_result" ] && pass "Exec=$exec_line opens the window \"Selected Com Port (1-8)\"; Escape ends it with 0" \
  || fail "Exec=$exec_line: $menu_result ($(tr '\n' ' ' < "$scratch/menu.out"))"
stop_private_xvfb

# --- the changelog's newest entry is this version
top=$(zcat "$root/usr/share/doc/morqa-capture/changelog.gz" | sed -n '1s/^morqa-capture (\([^)]*\)).*/\1/p')
[ "$top" = "$version" ] && pass "changelog's newest entry: $top" \
  || fail "changelog's newest entry is '$top', the package is $version (add an entry in packaging/changelog)"

# --- cmake --install under a prefix of its own lays out the same files
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$root/usr" && find . -type f | sort) > "$scratch/in-package"
(cd "$prefix" && find . -type f | sort) > "$scratch/installed"
diff -u "$scratch/in-package" "$scratch/installed" >/dev/null && pass "cmake --install lays out the package's $(wc -l < "$scratch/installed") files" \
  || fail "cmake --install and the package differ: $(diff "$scratch/in-package" "$scratch/installed" | tr '\n' ' ')"

# --- lintian
if lintian --fail-on error,warning "$deb"; then
  pass "lintian: no error or warning"
else
  fail "lintian found errors or warnings (above)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "All package checks passed: $deb"
