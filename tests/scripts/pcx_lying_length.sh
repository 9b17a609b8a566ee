#!/usr/bin/env bash
# A PCX file whose reported length is shorter than the header it holds:
# /proc/self/cmdline of the converter itself reports 0 bytes, yet reads as
# its arguments, and the program name can be made a 128-byte PCX header
# followed by 20,000 bytes of data. The file is refused with a clear reason,
# status 2 and no output file (the data is never read into the buffer).
#
# usage: pcx_lying_length.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
if [ ! -r /proc/self/cmdline ]; then
  echo "skip: no /proc/self/cmdline here"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Byte 0 is 10, byte 3 (bits per pixel) 1; no argument can hold a zero byte,
# so the other header bytes are 01: Xmax 0101h, Ymax 0101h, 257 bytes a line.
name=$'\n\x01\x01\x01'
for _ in $(seq 124); do name+=$'\x01'; done
for _ in $(seq 2000); do name+='AAAAAAAAAA'; done

(exec -a "$name" "$bindir/pcxconv" /proc/self/cmdline OUT.BIN < /dev/null > out.txt 2> err.txt)
status=$?

fail=0
say() { echo "$*" >&2; fail=1; }
[ "$status" = 2 ] || say "status $status, not 2"
[ "$(cat out.txt)" = "PCX CONVERTER v1.01, Linux build, ZR version" ] || say "stdout: $(cat out.txt)"
want="pcxconv: can't read /proc/self/cmdline: it reports a length of 0 bytes, less than the 128 bytes of its header"
[ "$(cat err.txt)" = "$want" ] || say "stderr: $(cat err.txt)"
[ -e OUT.BIN ] && say "an output file was created"

[ "$fail" = 0 ] && echo "pass: a file shorter by its length than its header is refused"
exit "$fail"
