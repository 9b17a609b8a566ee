#!/usr/bin/env bash
# A symbol table that outgrows the memory the process may have ends the run
# with "! Out of memory" and status 6, never with an abort.
# usage: out_of_memory.sh BINDIR SRCDIR
set -u
bindir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
limit=100000   # KiB of address space
printf ' END\n' > small.asm
# A build with a sanitizer reserves far more address space than any limit
# that could show the fault: then there is nothing to test.
( ulimit -v $limit; "$bindir/keld" small > /dev/null 2>&1 ) || { echo "skipped: keld does not start under ulimit -v $limit"; exit 77; }
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "L%d:\n", i; print " END" }' > big.asm
( ulimit -v $limit; "$bindir/keld" big > out.txt 2> err.txt )
status=$?
fail=0
[ "$status" = 6 ] || { echo "status: expected 6, got $status"; fail=1; }
grep -q '! Out of memory' err.txt || { echo "no out-of-memory message on standard error"; fail=1; }
[ -e BIG.BIN ] && { echo "an image was written"; fail=1; }
[ "$fail" = 0 ] || { tail -c 300 err.txt; exit 1; }
exit 0
