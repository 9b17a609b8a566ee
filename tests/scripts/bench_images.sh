#!/usr/bin/env bash
# The benchmark's 20,000-line 8086 program assembles to the same image with
# keld as with GNU as (labels, forward and backward relative calls and jumps,
# EQU, SET, data, macros).
# usage: bench_images.sh BINDIR SRCDIR
set -u
bindir=$1 srcdir=$2
for tool in as objcopy g++; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
KELD="$bindir/keld" RUNS=0 SIZES=20000 bash "$srcdir/bench/run.sh"
