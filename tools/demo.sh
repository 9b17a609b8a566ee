#!/usr/bin/env bash
# Builds both programs and runs them on the shipped examples in ./demo:
# assembles examples/DEMO.ASM with a listing into DEMO.BIN and DEMO.LST, and
# converts examples/DEMO.PCX into a compressed pattern file. Missing build
# dependencies are installed first where that can be done (tools/deps.sh).
#
# A demo folder is made afresh on every run only while it holds what the
# last demo left there (the list of its files and their checksums, kept in
# it as .demo-files). One that a user changed, following the README's tour,
# is left alone, and the demo runs in the next free or unchanged folder
# demo-2, demo-3, ..., saying so on the standard error stream.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
keld_build_deps || exit 1
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target keld pcxconv

# The files of the folder $1 with their checksums, one a line, sorted.
demo_files() { (cd "$1" && find . -type f ! -name .demo-files -exec cksum {} + | LC_ALL=C sort); }
# Whether the folder $1 holds exactly what a demo left there.
demo_unchanged() { [ -f "$1/.demo-files" ] && [ "$(demo_files "$1")" = "$(cat "$1/.demo-files")" ]; }

dir=demo
n=1
while [ -e "$dir" ] && ! demo_unchanged "$dir"; do
  echo "demo.sh: $dir/ holds changes of yours and is left as it is" >&2
  n=$((n + 1))
  dir=demo-$n
done
[ "$dir" = demo ] || echo "demo.sh: this demo runs in $dir/" >&2
rm -rf "$dir" && mkdir "$dir" && cp -R examples/. "$dir/"
cd "$dir"
# What the demo leaves, however it ends, so that the next run may refresh it.
trap 'demo_files . > .demo-files' EXIT
echo "== keld -L DEMO.ASM"
../build/keld -L DEMO.ASM > progress.txt
echo
ls -l DEMO.BIN DEMO.LST
echo "== the first lines of the listing ($dir/DEMO.LST)"
head -n 20 DEMO.LST
echo "== pcxconv DEMO.PCX DEMO.PAT C D (compress, then preview: two keys)"
../build/pcxconv DEMO.PCX DEMO.PAT C D
ls -l DEMO.PAT
