#!/usr/bin/env bash
# keld started with a standard stream closed: no file it opens may take the
# stream's place. Before, with the standard output closed the object file
# became descriptor 1 and received the progress lines (an image of 130 KB
# instead of 5 KB, status 0); with the standard error closed it received
# BINCLUDE's progress; with both closed keldsym.sym was wrong too.
#
# usage: closed_std_streams.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\n' > INTER.PRO
# 100 labels, then enough lines for the progress (72 bytes a line, both
# passes) to fill the output buffer during pass 2, then a BINCLUDE of 3000
# bytes, which reports its progress on standard error every 1000 bytes.
{
  for ((i = 0; i < 100; i++)); do printf 'L%d:\tDB %d\n' $i $i; done
  rep x 1900 | sed 's/x/\tDB 0FFH\n/g'
  printf '\tBINCLUDE BLOB.BIN\n\tEND\n'
} > A.ASM
rep Z 3000 > BLOB.BIN
# The image: each label's byte (0 to 63H), 1900 bytes FF, the 3000 Zs.
{
  for ((i = 0; i < 100; i++)); do printf "\\x$(printf %02x $i)"; done
  head -c 1900 /dev/zero | tr '\0' '\377'
  cat BLOB.BIN
} > want.bin
# keldsym.sym: L0 to L99, each at its own number, met in pass 2 (flags C1).
for ((i = 0; i < 100; i++)); do
  printf 'L%d' $i; head -c $((33 - ${#i} - 1)) /dev/zero; printf "\\x$(printf %02x $i)\\0\\0\\0\\xc1\\0"
done > want.sym

run() { env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A; }
for closed in '>&-' '2>&-' '>&- 2>&-' '<&- >&- 2>&-'; do
  rm -f A.BIN A.OBJ keldsym.sym
  case $closed in
    '>&-') run >&- 2> err ;;
    '2>&-') run > /dev/null 2>&- ;;
    '>&- 2>&-') run >&- 2>&- ;;
    *) run <&- >&- 2>&- ;;
  esac
  status=$?
  [ "$status" = 0 ] || { say "$closed: status $status, expected 0"; fail=1; }
  check A.BIN want.bin "$closed: image"
  check keldsym.sym want.sym "$closed: symbol file"
  [ ! -e A.OBJ ] || { say "$closed: the object file is left"; fail=1; }
done
# Standard error with the output closed: the banner, BINCLUDE's progress
# (3 lines in each pass) and the summary.
[ "$(tr '\r' '\n' < err | grep -c 'incl:')" = 6 ] || { say ">&-: BINCLUDE's progress is not on standard error"; fail=1; }
text=$(cat err; echo x)
[[ "$text" == "$banner"*$'\n! No error detectedx' ]] || { say ">&-: standard error lacks the banner or the summary"; fail=1; }
exit $fail
