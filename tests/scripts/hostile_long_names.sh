#!/usr/bin/env bash
# Hostile input: names of hundreds of characters. Symbol and macro names keep
# their first 32 characters; an include file name of 240 characters is
# opened, shown in the listing's page header (cut to 132 characters) and
# placed by $MODULE (cut to 79); one of 300 characters is cut where its line
# is cut (after 255 characters) and cannot be opened.
#
# usage: hostile_long_names.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
keld_run() { env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@" > out 2> err; }

: > INTER.PRO
inc=$(rep i 236).inc
{
  printf '\tDW 1234H\n'                   # 34 12
  printf '%s:\n' "$(rep B 200)"           # the label BBB... (32) = 2
  printf '\tDW %s\n' "$(rep b 240)"       # 02 00, relocatable
  printf '%s EQU 7\n' "$(rep C 240)"      # CCC... (32) = 7
  printf '\tDB %s\n' "$(rep C 33)"        # 07
  printf '%s\tMACRO\n\tDB ?1\n\tENDM\n' "$(rep D 200)"
  printf '\t%s 9\n' "$(rep d 32)"         # the macro, found by 32 characters: 09
  printf '\tINCLUDE %s\n\tEND\n' "$inc"
} > A.ASM
{
  for ((i = 0; i < 60; i++)); do printf '\tDB 0AAH\n'; done
  printf '\t$MODULE\n\tEND\n'             # the first 79 characters of the name, 00; upper case: the listing turns it so
} > "$inc"
keld_run -L A
status=$?
[ "$status" = 0 ] || { say "long names: status $status, expected 0"; cat out err >&2; fail=1; }
hexfile "3412 0200 07 09 $(hexrep AA 60) $(hexrep 49 79) 00" > want
check A.BIN want "long names: image"
# Two records: the label (met in pass 2: C1) and the EQU name (20).
hexfile "$(hexrep 42 32) 00 02000000 C100  $(hexrep 43 32) 00 07000000 2000" > want
check keldsym.sym want "long names: symbol file"
# Page 1 holds 56 lines: 12 of A.ASM and the first 44 of the include file,
# so page 2 starts inside it, with its name in upper case.
header=$'\n\f'"file: $(rep I 132) |Main-> A.ASM    page:   2"
# (Not grep -F: a pattern holding a line feed is several patterns, and the
# empty one before it matches any file.)
listing=$(cat A.LST; echo x)
if [[ "${listing%x}" != *"$header"* ]]; then
  say "long names: no page 2 header with the include file's name cut to 132 characters"; fail=1
fi

# A macro name invoked with all its 200 characters is not the macro.
{ printf '%s\tMACRO\n\tDB ?1\n\tENDM\n' "$(rep E 200)"; printf '\t%s 1\n\tEND\n' "$(rep E 200)"; } > B.ASM
keld_run B
status=$?
[ "$status" = 1 ] || { say "long macro name: status $status, expected 1"; fail=1; }
{
  for ((i = 1; i <= 5; i++)); do progress B.ASM 1 $i; done
  for ((i = 1; i <= 5; i++)); do
    progress B.ASM 2 $i
    ((i == 4)) && printf 'B.ASM(4): ! Bad Operation  -> \t%s 1\n\r\n' "$(rep E 200)"
  done
  printf '\n'
} > want
check out want "long macro name: standard output"

# An include file name of 300 characters: the line is cut after 255
# characters, so the name is its first 246, which names no file.
printf '\tDB 1\n\tINCLUDE %s\n\tEND\n' "$(rep j 300)" > C.ASM
keld_run C
status=$?
[ "$status" = 7 ] || { say "300-character include name: status $status, expected 7"; fail=1; }
printf "%s\nC.ASM(2): ! Can't open include file %s\n" "$banner" "$(rep j 246)" > want
check err want "300-character include name: standard error"
[ -e C.OBJ ] && { say "300-character include name: an object file was written"; fail=1; }

exit $fail
