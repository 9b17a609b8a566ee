#!/usr/bin/env bash
# Hostile input: macro definitions that fill the macro buffer (1 MiB, with
# the limit `mtend` 256 bytes before its end). A definition line, or a
# parameter of an invocation, that would start beyond the limit ends the run
# with "! Macro Buffer Full" on the listing stream (here the standard
# output) and status 7, in pass 1, with no object file.
#
# usage: hostile_macro_buffer.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
# $1: the status of the run; $2: the test name; $3: the line that stops it.
expect_full() {
  local status=$1 i
  { for ((i = 1; i <= $3; i++)); do progress A.ASM 1 $i; done; printf '! Macro Buffer Full'; } > want
  check out want "$2: standard output"
  printf '%s' "$banner" > want
  check err want "$2: standard error"
  [ "$status" = 7 ] || { say "$2: status $status, expected 7"; fail=1; }
  [ -e A.OBJ ] && { say "$2: an object file was written"; fail=1; }
}
: > INTER.PRO
body=$'\tDB \''$(rep x 244)$'\'\n'  # 250 characters and the line feed

# The entry of BIG takes 8 bytes (link and name), each body line 252 (its
# 251 characters and a NUL): body line k starts at 8 + 252 (k - 1), beyond
# the limit 1 MiB - 256 = 1048320 from k = 4161 on, the source's line 4162.
{
  printf 'BIG\tMACRO\n'
  for ((i = 0; i < 5000; i++)); do printf '%s' "$body"; done
  printf '\tENDM\n\tEND\n'
} > A.ASM
env -i PATH=/usr/bin:/bin "$keld" A > out 2> err
expect_full $? "long definition" 4162

# 4159 body lines and the ENDM line (7 bytes) end at 1048083: the
# definition fits. The invocation's first parameter (240 characters and a
# NUL) then ends at 1048324, beyond the limit, where the second would start.
{
  printf 'BIG\tMACRO\n'
  for ((i = 0; i < 4159; i++)); do printf '%s' "$body"; done
  printf '\tENDM\n\tBIG %s,b\n\tEND\n' "$(rep a 240)"
} > A.ASM
env -i PATH=/usr/bin:/bin "$keld" A > out 2> err
expect_full $? "parameters" 4162

exit $fail
