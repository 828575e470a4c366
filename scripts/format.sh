#!/usr/bin/env bash
# Formats every tracked C++ source in place to the house style (.clang-format); what
# scripts/check-style.sh then finds nothing to change in.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" -i
