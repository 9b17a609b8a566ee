#!/usr/bin/env bash
# Builds both programs and runs every test: once in the normal build, once
# built with AddressSanitizer and UndefinedBehaviorSanitizer. Missing build
# dependencies are installed first where that can be done (tools/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
keld_build_deps || exit 1
jobs=$(nproc)
for variant in normal sanitize; do
  dir=build
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ "$variant" = sanitize ]; then
    dir=build-sanitize
    flags+=(-DKELD_SANITIZE=ON)
  fi
  echo "== $variant build ($dir)"
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  # LeakSanitizer is on in the sanitizer build; tools/lsan.supp names the
  # allocations that are meant to live until the process ends.
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done
