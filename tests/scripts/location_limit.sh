#!/usr/bin/env bash
# The location counter never passes 7FFFFFFFH: after DB 1 and DS 7FFFFFFEH
# it stands at 7FFFFFFFH, and every statement that would place a byte beyond
# gets "! Range Error  " and places nothing, in both passes alike: labels
# after them keep 7FFFFFFFH in pass 1 (keldsym.sym), pass 2 agrees (no
# phase error), and the run ends with status 1 and no image. Before, the
# counter wrapped, the image size became negative and an empty image was
# reported as a success.
#
# The 2 GiB of the reservation go to an object file that is a link to
# /dev/null.
#
# usage: location_limit.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\n' > INTER.PRO
printf 'x' > ONE.BIN
cat > A.ASM <<'SRC'
 DB 1
 DS 7FFFFFFEH
 DB 2
 DB 3
L1: NOP
L2: DW L1, 4
 DB "ab"
 BINCLUDE ONE.BIN
 $LINE
 DS 0
 DS 1
L3: END
SRC
ln -s /dev/null X.OBJ
env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" X.OBJ A > out 2> err
status=$?
[ "$status" = 1 ] || { say "status $status, expected 1"; fail=1; }
printf '%s\a ! Error(s) detected\n' "$banner" > want
check err want "standard error"
# The reported lines, with their messages: a range error on every line that
# would place a byte, nothing else.
tr '\r' '\n' < out | grep -a '^A\.ASM(' > reports
{
  for l in 3:' DB 2' 4:' DB 3' 5:'L1: NOP' 6:'L2: DW L1, 4' 7:' DB "ab"' 8:' BINCLUDE ONE.BIN' 9:' $LINE' \
           11:' DS 1'; do
    printf 'A.ASM(%s): ! Range Error  -> %s\n' "${l%%:*}" "${l#*:}"
  done
} > want
check reports want "line errors"
[ ! -e X.BIN ] || { say "an image was written"; fail=1; }
# keldsym.sym: L1, L2 and L3 at 7FFFFFFFH, met in pass 2 (flags C1).
record() { printf '%s' "$1"; head -c $((33 - ${#1})) /dev/zero; hexfile 'FFFFFF7F C100'; }
{ record L1; record L2; record L3; } > want
check keldsym.sym want "symbol file"
exit $fail
