#!/usr/bin/env bash
# An include file that changes between the two passes: pass 1 counts one NOP
# in it, pass 2 three. The label after the INCLUDE and the end of pass 2 then
# lie 2 bytes beyond where pass 1 put them: "! Phase Error  " on both lines,
# "Error(s) detected", status 1, no image, the object file kept.
#
# The change falls between the passes without any timing guess: the
# progress lines go through a pipe, and the file is rewritten once the
# reader has taken every progress line of pass 1 (each is 72 bytes, 69 inside
# an include file) and before it reads on. Meanwhile keld can write no more
# than its 64 KiB output buffer and the pipe's 64 KiB, about 1800 lines,
# while 20001 lines of pass 2 come before the INCLUDE.
#
# usage: phase_include_changed.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\nDB1 01 01 00 ;\n' > INTER.PRO
nops=20000
{ rep x $nops | sed 's/x/\tNOP\n/g'; printf '\tINCLUDE B.INC\nAFTER:\tDB1\n\tEND\n'; } > A.ASM
printf '\tNOP\n\tEND\n' > B.INC
main_lines=$((nops + 3)) inc_lines=2
pass1_bytes=$((72 * main_lines + 69 * inc_lines))

env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A 2> err | {
  head -c "$pass1_bytes" > pass1
  printf '\tNOP\n\tNOP\n\tNOP\n\tEND\n' > B.INC
  cat > pass2
}
status=${PIPESTATUS[0]}

[ "$status" = 1 ] || { say "status $status, expected 1"; fail=1; }
[ "$(tail -c 72 pass1)" = "$(progress A.ASM 1 $main_lines)" ] || { say "the reader did not stop at the end of pass 1"; fail=1; }
text=$(cat pass2; echo x)
for want in $'A.ASM(20002): ! Phase Error  -> AFTER:\tDB1\n\r\n' $'A.ASM(20003): ! Phase Error  -> \tEND\n\r\n'; do
  [[ "$text" == *"$want"* ]] || { say "not reported: ${want%%->*}"; fail=1; }
done
count=$(grep -ao '! Phase Error' pass2 | wc -l)
[ "$count" = 2 ] || { say "$count phase errors reported, expected 2"; fail=1; }
printf '%s\a ! Error(s) detected\n' "$banner" > want
check err want "standard error"
[ ! -e A.BIN ] || { say "an image was written"; fail=1; }
# The object file: its header with pass 1's size (20002 bytes, 4E22H), then
# pass 2's 20004 code bytes.
hexfile '0541 224E0000' > want
check <(head -c 6 A.OBJ) want "object file header"
exit $fail
