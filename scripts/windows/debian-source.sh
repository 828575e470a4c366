# shellcheck shell=bash
# Sourced by the scripts that cross-build a library for Windows from Debian's own source package.
# debian_source PACKAGE VERSION DEST unpacks exactly that version of the source package into DEST
# (made anew) and prints nothing else on success. A machine with no deb-src lines gets a sources
# file of its own (morqa-capture-deb-src.sources) and a fresh package list, as root or through
# sudo; otherwise the user is told what to do, in one line.

debian_source_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "debian-source: '$*' needs root: run as root or install sudo" >&2
    return 1
  fi
}

debian_source_listed() {
  apt-cache showsrc "$1" 2>/dev/null | grep -qx "Version: $2"
}

# Other programs may be running apt at the same time: the lock is waited for, a busy list retried.
debian_source_update() {
  local attempt
  for attempt in 1 2 3 4 5; do
    debian_source_as_root apt-get -o DPkg::Lock::Timeout=600 -q update >/dev/null && return 0
    sleep $((attempt * 10))
  done
  echo "debian-source: apt-get update failed" >&2
  return 1
}

debian_source_add_lines() {
  local codename sources=/etc/apt/sources.list.d/morqa-capture-deb-src.sources
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -z "$codename" ]; then
    echo "debian-source: cannot tell this Debian release's name from /etc/os-release" >&2
    return 1
  fi
  if [ ! -f "$sources" ]; then
    echo "Adding Debian's source archive for $codename to apt ($sources)"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" | debian_source_as_root tee "$sources" >/dev/null
  fi
  debian_source_update
}

debian_source() {
  local package=$1 version=$2 dest=$3 unpacked
  if ! debian_source_listed "$package" "$version"; then
    debian_source_add_lines
    if ! debian_source_listed "$package" "$version"; then
      echo "debian-source: apt knows no source package $package $version (apt-cache showsrc $package)" >&2
      return 1
    fi
  fi
  rm -rf "$dest"
  mkdir -p "$dest/download"
  # apt-get source checks the files against the signed archive's checksums before unpacking them.
  (cd "$dest/download" && apt-get source -q --only-source "$package=$version" >"$dest/download.log" 2>&1) || {
    echo "debian-source: apt-get source $package=$version failed:" >&2
    tail -n 5 "$dest/download.log" >&2
    return 1
  }
  unpacked=$(find "$dest/download" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  mv "$unpacked" "$dest/source"
}
