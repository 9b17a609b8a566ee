#!/usr/bin/env bash
# Builds both programs and runs them on the shipped examples in ./demo:
# assembles examples/DEMO.ASM with a listing into DEMO.BIN and DEMO.LST, and
# converts examples/DEMO.PCX into a compressed pattern file. Missing build
# dependencies are installed first where that can be done (tools/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
keld_build_deps || exit 1
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target keld pcxconv
rm -rf demo && mkdir demo && cp -R examples/. demo/
cd demo
echo "== keld -L DEMO.ASM"
../build/keld -L DEMO.ASM > progress.txt
echo
ls -l DEMO.BIN DEMO.LST
echo "== the first lines of the listing (demo/DEMO.LST)"
head -n 20 DEMO.LST
echo "== pcxconv DEMO.PCX DEMO.PAT C D (compress, then preview: two keys)"
../build/pcxconv DEMO.PCX DEMO.PAT C D
ls -l DEMO.PAT
