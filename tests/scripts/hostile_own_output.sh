#!/usr/bin/env bash
# Hostile input: BINCLUDE of a file that the run itself is writing. The
# listing and the object file grow with every byte placed, so a reader that
# went on to their end would never reach it; BINCLUDE takes the bytes the
# file holds when it is opened. Pass 1 and pass 2 then see different
# lengths, which the image (cut to pass 1's size) shows.
#
# usage: hostile_own_output.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
keld_run() { timeout 60 env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@" > out 2> err; }
printf 'NOP 00 01 00 \n' > INTER.PRO

# --- The listing: it is empty in pass 1 (nothing is listed yet), so pass 1
# counts no bytes for the BINCLUDE; in pass 2 it holds the lines listed so
# far. The image is pass 1's 100 NOPs.
for ((i = 0; i < 100; i++)); do printf '\tNOP\t; a line of the listing\n'; done > A.ASM
printf '\tBINCLUDE A.LST\n\tEND\n' >> A.ASM
keld_run -L A
status=$?
if [ "$status" = 124 ]; then
  say "own listing: no end within 60 seconds"; fail=1
elif [ "$status" != 0 ]; then
  say "own listing: status $status, expected 0"; fail=1
fi
head -c 100 /dev/zero > want
cmp -s want A.BIN || { say "own listing: the image is not the 100 NOPs"; fail=1; }

# --- The object file: a stale one of 10 bytes is what pass 1 reads. In pass
# 2 the object file holds the bytes written out so far, at most the header
# and the 200,000 zeros of the DS: the image keeps pass 1's size, 200,010
# bytes, the reserved zeros first.
rm -f A.LST A.BIN
printf '0123456789' > A.OBJ
printf '\tDS 200000\n\tBINCLUDE A.OBJ\n\tEND\n' > A.ASM
keld_run A
status=$?
if [ "$status" = 124 ]; then
  say "own object file: no end within 60 seconds"; fail=1
elif [ "$status" != 0 ]; then
  say "own object file: status $status, expected 0"; fail=1
fi
size=$(stat -c %s A.BIN 2>/dev/null || echo none)
[ "$size" = 200010 ] || { say "own object file: image of $size bytes, expected 200010"; fail=1; }
head -c 200000 /dev/zero > want
cmp -s want <(head -c 200000 A.BIN) || { say "own object file: the image does not begin with the reserved zeros"; fail=1; }

exit $fail
