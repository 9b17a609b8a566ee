#!/usr/bin/env bash
# Checks that the C++ sources keep the layout of .clang-format; with --fix,
# formats them. The unit tests keep their hand-laid-out tables of cases and
# are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format_check: clang-format is not installed; skipped" >&2
  exit 0
fi
mapfile -t files < <(git ls-files 'assembler/*.cpp' 'assembler/*.h' 'platform/*.cpp' 'platform/*.h' \
  'converter/*.cpp' 'converter/*.h' 'converter/tools/*.cpp' 'fuzz/*.cpp' 'bench/*.cpp')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
fi
