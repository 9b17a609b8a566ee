#!/usr/bin/env bash
# Hostile input: instruction profiles far beyond the usual. A profile of
# 10,000 lines loads its first 255 entries and ignores the rest; a profile
# line is read in parts of 254 characters, so a field of 1,000 characters
# leaves a part without the blank that ends a field, and loading stops there;
# a mnemonic of more than 10 characters is refused and loading goes on; a
# number with 230 leading zeros is read like any other.
#
# usage: hostile_profile.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

# Runs keld on the source $2 (text) with the profile already in place; $1
# names the test. Then checks the status ($3) and, for a clean run, the image
# ($4, hex); for a run with errors, the standard output, given as the
# remaining arguments "LINE:MESSAGES". A run with errors whose profile
# stopped loading before a mnemonic it uses has the note "$note" (set for
# that call) on the standard error between the banner and the summary.
run() {
  local name=$1 text=$2 want_status=$3 image=$4
  shift 4
  rm -f A.ASM A.BIN A.OBJ
  printf '%s' "$text" > A.ASM
  env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A > out 2> err
  local status=$?
  [ "$status" = "$want_status" ] || { say "$name: status $status, expected $want_status"; fail=1; }
  if [ "$want_status" = 0 ]; then
    hexfile "$image" > want
    check A.BIN want "$name: image"
    printf '%s\n! No error detected' "$banner" > want
    check err want "$name: standard error"
    return
  fi
  local -a lines
  mapfile -t lines < A.ASM
  local n=${#lines[@]} i e
  {
    for ((i = 1; i <= n; i++)); do progress A.ASM 1 $i; done
    for ((i = 1; i <= n; i++)); do
      progress A.ASM 2 $i
      for e in "$@"; do
        [ "${e%%:*}" = "$i" ] && printf 'A.ASM(%d): %s-> %s\n\r\n' $i "${e#*:}" "${lines[i - 1]}"
      done
    done
    printf '\n'
  } > want
  check out want "$name: standard output"
  printf '%s%s\a ! Error(s) detected\n' "$banner" "${note:+keld: note: $note$'\n'}" > want
  check err want "$name: standard error"
}

# --- A profile of 10,000 lines: an 11-character mnemonic (refused, not
# counted), then comment, blank and entry lines by turns; the entries are M0
# to M4999 with the opcode k mod 256. M0 to M254 are loaded, M255 is not.
{
  printf 'ABCDEFGHIJK 01 01 00 \n'
  for ((i = 1; i < 10000; i++)); do
    if ((i % 2 == 0)); then
      ((i % 4 == 0)) && printf '; line %d\n' $i || printf '\n'
    else
      k=$(((i - 1) / 2))
      printf 'M%d %X 01 00 \n' $k $((k % 256))
    fi
  done
} > INTER.PRO
[ "$(wc -l < INTER.PRO)" = 10000 ] || { say "the profile has not 10,000 lines"; fail=1; }
run "10,000 lines" $'\tM0\n\tm254\n\tM17\n\tEND\n' 0 '00 FE 11'
# M255 (k = 255) is on line 2k + 2 = 512, the one that finds the table full.
note='M255 is on line 512 of INTER.PRO, where loading stopped (the table is full); run keld --check-profile' \
  run "10,000 lines, entries not loaded" $'\tM254\n\tM255\n\tABCDEFGHIJK\n\tEND\n' 1 '' \
  '2:! Bad Operation  ' '3:! Bad Operation  '

# --- A comment of 1,000 characters: the line's first part holds a whole
# entry, its second part is 254 'c' without a blank, so the load ends there.
{ printf 'NOP 00 01 00 \nLDI 3E 02 01 ; '; rep c 1000; printf '\nJMP C3 03 02 \n'; } > INTER.PRO
note='JMP is on line 3 of INTER.PRO, after line 2 where loading stopped (no blank after the first field); run keld --check-profile' \
  run "1,000-character comment" $'\tNOP\n\tLDI 5\n\tJMP 1234H\n\tEND\n' 1 '' '3:! Bad Operation  '

# --- A mnemonic of 1,000 characters, and a number of 1,000 digits: the load
# ends at that line.
{ printf 'NOP 00 01 00 \n'; rep L 1000; printf ' 01 01 00 \nLDI 3E 02 01 \n'; } > INTER.PRO
note='LDI is on line 3 of INTER.PRO, after line 2 where loading stopped (no blank after the first field); run keld --check-profile' \
  run "1,000-character mnemonic" $'\tNOP\n\tLDI 5\n\tEND\n' 1 '' '2:! Bad Operation  '
{ printf 'NOP 00 01 00 \nLDI '; rep 0 998; printf '3E 02 01 \nJMP C3 03 02 \n'; } > INTER.PRO
# LDI itself is on the line that stops the load, whose first field is whole.
note='LDI is on line 2 of INTER.PRO, where loading stopped (no blank after the second field); run keld --check-profile' \
  run "1,000-character number" $'\tNOP\n\tLDI 5\n\tJMP 0\n\tEND\n' 1 '' '2:! Bad Operation  ' '3:! Bad Operation  '

# --- Long fields that fit into one part: a 240-character mnemonic is
# refused and loading goes on; 230 leading zeros do not change a number.
{ rep M 240; printf ' 01 01 00 \nLDI '; rep 0 230; printf '3E 02 01 \n'; } > INTER.PRO
run "long fields within a part" $'\tLDI 5\n\tEND\n' 0 '3E 05'

# --- A profile of 300,000 lines: M0 to M254 fill the table, then N0 to
# N299744, each a mnemonic of its own, on lines 256 to 300000. Every line
# after the stop is checked against the mnemonics before it, in time that
# grows with the lines (against their square, this takes minutes): a few
# seconds are plenty even for a sanitizer build.
awk 'BEGIN { for (i = 0; i < 255; i++) printf "M%d %X 01 00 \n", i, i % 256
             for (i = 0; i < 299745; i++) printf "N%d 01 01 00 \n", i }' > INTER.PRO
env -i PATH=/usr/bin:/bin timeout 60 "$keld" --check-profile > out 2> err
status=$?
[ "$status" = 1 ] || { say "300,000 lines: --check-profile status $status, expected 1"; fail=1; }
printf 'INTER.PRO: 255 instructions\n' > want
check out want "300,000 lines: --check-profile stdout"
printf 'INTER.PRO:256: warning: the table is full (255 instructions); this line and the rest are not read\n' > want
check err want "300,000 lines: --check-profile stderr"
# N100 is on line 256 + 100.
note='N100 is on line 356 of INTER.PRO, after line 256 where loading stopped (the table is full); run keld --check-profile' \
  run "300,000 lines, entries not loaded" $'\tM254\n\tN100\n\tEND\n' 1 '' '2:! Bad Operation  '

exit $fail
