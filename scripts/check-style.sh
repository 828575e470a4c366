#!/usr/bin/env bash
# The house style, checked: clang-format (.clang-format) in check mode over every tracked C++
# source, shellcheck over every tracked shell script (its errors and warnings; .shellcheckrc), the
# order of rooms and the absence of include circles (scripts/check-rooms.py, docs/architecture.md),
# then clang-tidy (.clang-tidy) over the sources a build compiles. Fails on any finding.
#
#   check-style.sh BUILD_DIR [BASE]
#
# BUILD_DIR is a configured build of this tree: its compile_commands.json tells clang-tidy how
# each file is compiled. Without BASE every source in it is checked (about 45 s on 8 cores).
# With BASE, a git revision such as origin/main, only the sources changed since this branch left
# it (its merge base with HEAD), committed or not; a clone without that revision fails here
# rather than check nothing. Files only the Windows or the fuzz build compiles are formatted but
# not run through clang-tidy. JOBS (nproc) sets how many run at once.
set -euo pipefail
build=${1:?usage: check-style.sh BUILD_DIR [BASE]}
base=${2:-}
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
format=$(command -v clang-format-14 || command -v clang-format)
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)

status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! "$format" --dry-run -Werror "${sources[@]}"; then
  echo "check-style: clang-format would change the files above (bash scripts/format.sh does it)" >&2
  status=1
fi

# Every script, the sourced ones too: they name their shell in a directive.
mapfile -t scripts < <(git ls-files '*.sh' 'scripts/windows/wine-run')
if ! shellcheck -x -S warning "${scripts[@]}"; then
  echo "check-style: shellcheck found the faults above" >&2
  status=1
fi

if ! python3 scripts/check-rooms.py; then
  echo "check-style: includes against the order of rooms or in a circle (docs/architecture.md)" >&2
  status=1
fi

database="$build/compile_commands.json"
[ -f "$database" ] || { echo "check-style: no $database (configure the build first)" >&2; exit 1; }
mapfile -t compiled < <(python3 - "$database" "$PWD" <<'PY'
import json, os, sys
database, top = sys.argv[1], sys.argv[2]
seen = set()
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(top + "/") and path not in seen:
        seen.add(path)
        print(os.path.relpath(path, top))
PY
)
if [ -n "$base" ]; then
  fork=$(git merge-base "$base" HEAD) || { echo "check-style: no merge base with '$base' in this clone" >&2; exit 1; }
  wanted=$(git diff --name-only "$fork" -- '*.cpp' '*.h' | while read -r file; do
    echo "$file"
    # A changed header is checked through the sources that include it (by its path from the top
    # or from beside it: a name alike elsewhere only adds a file or two).
    if [[ $file == *.h ]]; then git grep -l -E "#include \"(.*/)?${file##*/}\"" -- '*.cpp' || true; fi
  done | sort -u)
  mapfile -t compiled < <(printf '%s\n' "${compiled[@]}" | grep -Fx -f <(printf '%s\n' "$wanted") || true)
fi

if [ "${#compiled[@]}" -eq 0 ]; then
  echo "check-style: clang-tidy: no compiled source to check"
else
  echo "check-style: clang-tidy over ${#compiled[@]} source(s)"
  # clang-tidy counts the warnings it suppressed in system headers on standard error; only its
  # findings and errors are worth reading.
  if ! printf '%s\0' "${compiled[@]}" |
    xargs -0 -n 4 -P "$jobs" "$tidy" -p "$build" --quiet --warnings-as-errors='*' 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter' >&2); then
    echo "check-style: clang-tidy found the faults above" >&2
    status=1
  fi
fi
exit "$status"
