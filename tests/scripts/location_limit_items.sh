#!/usr/bin/env bash
# A data statement that reaches 7FFFFFFFH part of the way places the items
# that fit and refuses the rest, each on its own: after DB 1 and
# DS 7FFFFFFBH the counter stands at 7FFFFFFCH; DW 5, 6 places the word 5
# (up to 7FFFFFFEH) and refuses 6, which would need two bytes more; DB 2,
# 'ab', 3 places 2 (up to 7FFFFFFFH) and refuses 'a', 'b' and 3. Pass 1
# counts the same bytes as pass 2 places: the labels after the statements
# stand at 7FFFFFFEH and 7FFFFFFFH in keldsym.sym, with no phase error; the
# two statements get "! Range Error  " once each, and the run ends with
# status 1.
#
# The 2 GiB of the reservation go to an object file that is a link to
# /dev/null.
#
# usage: location_limit_items.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\n' > INTER.PRO
cat > A.ASM <<'SRC'
 DB 1
 DS 7FFFFFFBH
L1: DW 5, 6
L2: DB 2, 'ab', 3
L3: END
SRC
ln -s /dev/null X.OBJ
env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" X.OBJ A > out 2> err
status=$?
[ "$status" = 1 ] || { say "status $status, expected 1"; fail=1; }
tr '\r' '\n' < out | grep -a '^A\.ASM(' > reports
{
  printf 'A.ASM(3): ! Range Error  -> L1: DW 5, 6\n'
  printf "A.ASM(4): ! Range Error  -> L2: DB 2, 'ab', 3\n"
} > want
check reports want "line errors"
[ ! -e X.BIN ] || { say "an image was written"; fail=1; }
# keldsym.sym: L1 at 7FFFFFFCH, L2 at 7FFFFFFEH, L3 at 7FFFFFFFH, met in
# pass 2 (flags C1).
record() { printf '%s' "$1"; head -c $((33 - ${#1})) /dev/zero; hexfile "$2 C100"; }
{ record L1 FCFFFF7F; record L2 FEFFFF7F; record L3 FFFFFF7F; } > want
check keldsym.sym want "symbol file"
exit $fail
