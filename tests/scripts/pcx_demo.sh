#!/usr/bin/env bash
# The demo picture: mkdemo makes examples/DEMO.PCX byte for byte again, and
# pcxconv converts it (raw and packed, with the preview asked for and no
# terminal) into the pattern its drawing gives.
#
# usage: pcx_demo.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
say() { echo "$*" >&2; fail=1; }

"$bindir/mkdemo" DEMO.PCX || { echo "mkdemo failed" >&2; exit 1; }
cmp -s DEMO.PCX "$srcdir/examples/DEMO.PCX" || say "examples/DEMO.PCX is not what mkdemo makes"

"$bindir/pcxconv" DEMO.PCX DEMO.BIN > out.txt 2> err.txt < /dev/null; status=$?
[ "$status" = 0 ] || say "raw: status $status: $(cat err.txt)"
[ "$(wc -c < DEMO.BIN)" = 9600 ] || say "raw: not 9600 bytes"
# Cell 0 of band 0: the 2-pixel outer frame (columns 0-1, rows 0-1) and the
# 1-pixel inner frame at column 5 and row 5 from (5, 5) on.
[ "$(od -An -tx1 -N8 DEMO.BIN | tr -d ' \n')" = ffffc0c0c0c7c4c4 ] \
  || say "raw: top-left cell is $(od -An -tx1 -N8 DEMO.BIN)"

"$bindir/pcxconv" DEMO.PCX DEMO.PW c d > out.txt 2> err.txt < /dev/null; status=$?
size=$(wc -c < DEMO.PW)
want=$(printf 'PCX CONVERTER v1.01, Linux build, ZR version\nDone, file is %d bytes long\r\nVerified !\r\nPress a key to display (320*200)\r\n' "$size")
[ "$status" = 0 ] || say "packed: status $status: $(cat err.txt)"
[ "$(cat out.txt)" = "$want" ] || say "packed: output differs: $(od -c out.txt | head)"
[ -s err.txt ] && say "packed: stderr: $(cat err.txt)"
[ "$size" -lt 9600 ] || say "packed: $size bytes, not smaller than the pattern"
[ "$(od -An -tx1 -N4 DEMO.PW | tr -d ' \n')" = 5057aa55 ] || say "packed: no PW header"

[ "$fail" = 0 ] && echo "pass: DEMO.PCX reproduced, converted, packed to $size bytes and verified"
exit "$fail"
