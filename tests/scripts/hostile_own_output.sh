#!/usr/bin/env bash
# Hostile input: BINCLUDE of a file that the run itself is writing. The
# listing and the object file grow with every byte placed, so a reader that
# went on to their end would never reach it; BINCLUDE takes the bytes the
# file holds when it is opened. Pass 1 and pass 2 then see different
# lengths: the end of pass 2 lies elsewhere than the end of pass 1, which is
# reported as "! Phase Error  " on the END line, and the run ends with status
# 1 and no image (it used to make an image cut to pass 1's size, with
# status 0).
#
# usage: hostile_own_output.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
keld_run() { timeout 60 env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@" > out 2> err; }
printf 'NOP 00 01 00 \n' > INTER.PRO
# $1: test name, $2: the status.
expect_phase_error() {
  if [ "$2" = 124 ]; then
    say "$1: no end within 60 seconds"; fail=1
  elif [ "$2" != 1 ]; then
    say "$1: status $2, expected 1"; fail=1
  fi
  [ ! -e A.BIN ] || { say "$1: an image was written"; fail=1; }
  [ -e A.OBJ ] || { say "$1: the object file should stay"; fail=1; }
}

# --- The listing: it is empty in pass 1 (nothing is listed yet), so pass 1
# counts no bytes for the BINCLUDE; in pass 2 it holds the lines listed so
# far (100 lines of some 50 characters, more than a stream buffer holds).
for ((i = 0; i < 100; i++)); do printf '\tNOP\t; a line of the listing\n'; done > A.ASM
printf '\tBINCLUDE A.LST\n\tEND\n' >> A.ASM
keld_run -L A
expect_phase_error "own listing" $?
text=$(cat A.LST; echo x)
[[ "$text" == *$'\n  102 '*$'END\n! Phase Error  \r\n'* ]] || { say "own listing: no phase error after the END line"; fail=1; }

# --- A listing of many lines when the BINCLUDE opens it: it holds what a
# fully buffered stream with the file's stream buffer (its block size, at
# most 8192) has written by then: the bytes before the BINCLUDE line's start
# in whole buffers, the last buffer's worth held back, so that the BINCLUDE
# places floor((T - 1) / B) * B bytes, T being the listing's length up to
# and with the line start (line number and address) of that line. The END
# line shows the address after them.
# $1: test name, $2: NOP lines before the BINCLUDE, $3: the listing's least
# length at the BINCLUDE for the case to be what it is meant to be.
own_listing_case() {
  local name=$1 lines=$2 least=$3
  rm -f A.LST A.BIN A.OBJ
  for ((i = 0; i < lines; i++)); do printf '\tNOP\t; a line of the listing\n'; done > A.ASM
  printf '\tBINCLUDE A.LST\n\tEND\n' >> A.ASM
  keld_run -L A
  expect_phase_error "$name" $?
  local block before total placed want
  block=$(stat -c %o A.LST)
  [ "$block" -gt 0 ] && [ "$block" -lt 8192 ] || block=8192
  before=$(grep -b -m1 -a "^$(printf '%5d' $((lines + 1)))" A.LST | cut -d: -f1)
  total=$((before + 11))
  placed=$(((total - 1) / block * block))
  [ "$total" -gt "$least" ] || { say "$name: the listing is too small for the test ($total bytes)"; fail=1; }
  want=$(printf '%5d%5X ' $((lines + 2)) $(((lines + placed) & 0xFFFF)))
  grep -q -a "^$want" A.LST || { say "$name: no END line '$want' ($placed bytes placed expected)"; fail=1; }
}
# More than 64 KiB.
own_listing_case "large own listing" 1800 65536
# More than 2.5 MiB: many times what the listing's buffer holds, so that
# most of it has gone to the file in whole chunks, the buffer used again
# after each.
own_listing_case "larger own listing" 40000 $((2 * 1024 * 1024 + 3 * 128 * 1024))

# --- The object file: a stale one of 10 bytes is what pass 1 reads. In pass
# 2 the object file holds the bytes written out so far, at most the header
# and the 200,000 zeros of the DS.
rm -f A.LST A.BIN
printf '0123456789' > A.OBJ
printf '\tDS 200000\n\tBINCLUDE A.OBJ\n\tEND\n' > A.ASM
keld_run A
expect_phase_error "own object file" $?
text=$(cat out; echo x)
[[ "$text" == *$'A.ASM(3): ! Phase Error  -> \tEND\n\r\n'* ]] || { say "own object file: no phase error on the END line"; fail=1; }

exit $fail
