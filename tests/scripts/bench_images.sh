#!/usr/bin/env bash
# The benchmark's 20,000-line 8086 programs of both mixes, its 10-line
# program and its programs of one kind of line assemble to the same image
# with keld as with GNU as (labels, forward and backward relative calls and
# jumps, far and short jumps, EQU, SET, data, macros), and as with fasm when
# fasm is installed (the check leaves it out otherwise).
# usage: bench_images.sh BINDIR SRCDIR
set -u
bindir=$1 srcdir=$2
for tool in as objcopy g++; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
command -v fasm >/dev/null 2>&1 || echo "note: fasm is not installed; its images are not checked"
KELD="$bindir/keld" RUNS=0 SIZES=20000 KIND_LINES=2000 bash "$srcdir/bench/run.sh"
