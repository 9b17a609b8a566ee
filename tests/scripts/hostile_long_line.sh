#!/usr/bin/env bash
# Hostile input: source lines far longer than the 255 characters a line holds.
# A line is read in pieces of 255 characters, each piece a line of its own
# with its own number: a 100,000-character line and an expression nested
# 10,000 parentheses deep end as line errors on every piece, never as a crash
# or a stack overflow.
#
# usage: hostile_long_line.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

printf ' NOP 00 01 00 \n' > INTER.PRO

# --- 1. A line of 100,000 characters: a NOP with a comment of 99,994 'x'.
# 100,001 bytes with the line feed: piece 1 holds the NOP and 249 'x', pieces
# 2 to 392 hold 255 'x' each, piece 393 the last 40 'x' and the line feed.
# Pieces 2 to 393 are words that are no operation; END is line 394.
{ printf '\tNOP ;'; rep x 99994; printf '\n\tEND\n'; } > A.ASM
env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A > out 2> err
status=$?
[ "$status" = 1 ] || { say "long line: status $status, expected 1"; fail=1; }
piece=$(rep x 255)
{
  for ((n = 1; n <= 394; n++)); do progress A.ASM 1 $n; done
  for ((n = 1; n <= 394; n++)); do
    progress A.ASM 2 $n
    if ((n >= 2 && n <= 392)); then
      printf 'A.ASM(%d): ! Bad Operation  -> %s\r\n' $n "$piece"
    elif ((n == 393)); then
      printf 'A.ASM(%d): ! Bad Operation  -> %s\n\r\n' $n "$(rep x 40)"
    fi
  done
  printf '\n'
} > want
check out want "long line: standard output"
printf '%s\a ! Error(s) detected\n' "$banner" > want
check err want "long line: standard error"
# The object file holds the NOP: name A, size 1, code 00, end record.
hexfile '0541 01000000 00 0000' > want
check A.OBJ want "long line: object file"

# --- 2. An expression nested 10,000 parentheses deep: "\tDW " and 251 '('
# fill piece 1, which ends inside the expression ("! Bad Expression  ", the
# word 0); pieces 2 to 78 hold 255 characters of the rest, piece 79 the last
# 115 ')' and the line feed. END is line 80.
{ printf '\tDW '; rep '(' 10000; printf 1; rep ')' 10000; printf '\n\tEND\n'; } > B.ASM
env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" B > out 2> err
status=$?
[ "$status" = 1 ] || { say "deep expression: status $status, expected 1"; fail=1; }
text=$(rep '(' 10000)1$(rep ')' 10000)
text=${text:251}
{
  for ((n = 1; n <= 80; n++)); do progress B.ASM 1 $n; done
  for ((n = 1; n <= 80; n++)); do
    progress B.ASM 2 $n
    if ((n == 1)); then
      printf 'B.ASM(1): ! Bad Expression  -> \tDW %s\r\n' "$(rep '(' 251)"
    elif ((n <= 78)); then
      printf 'B.ASM(%d): ! Bad Operation  -> %s\r\n' $n "${text:(n - 2) * 255:255}"
    elif ((n == 79)); then
      printf 'B.ASM(79): ! Bad Operation  -> %s\n\r\n' "${text:77 * 255}"
    fi
  done
  printf '\n'
} > want
check out want "deep expression: standard output"
printf '%s\a ! Error(s) detected\n' "$banner" > want
check err want "deep expression: standard error"
hexfile '0542 02000000 0000 0000' > want
check B.OBJ want "deep expression: object file"

exit $fail
