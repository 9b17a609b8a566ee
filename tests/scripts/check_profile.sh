#!/usr/bin/env bash
# --check-profile: the warnings for every profile line that loading skips,
# stops at or that has no effect, the count on stdout, the status (0 clean,
# 1 with warnings, 7 without a profile); tabs, CRLF lines and a last line
# without a line feed each give the right warning or none. Nothing is
# assembled and no file is touched.
#
# usage: check_profile.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

stops='loading stops here'
too='loading would stop here too'
# The note after a stop that more lines follow: $1 is the line of the stop.
after() { printf 'INTER.PRO:%d: note: the lines after line %d are not loaded; they are checked as if line %d were mended' "$1" "$1" "$1"; }
tab=' (a tab separates no fields)'
nolf=' (the last line has no line feed, so its last character is dropped)'

# $1 names the case, $2 the profile's bytes (printf format), $3 the status,
# $4 the stdout line, the rest the stderr lines.
run() {
  local name=$1 bytes=$2 want_status=$3 count=$4
  shift 4
  printf "$bytes" > INTER.PRO
  printf 'stale' > keldsym.sym
  env -i PATH=/usr/bin:/bin "$keld" --check-profile > out 2> err
  local status=$?
  [ "$status" = "$want_status" ] || { say "$name: status $status, expected $want_status"; fail=1; }
  printf '%s\n' "$count" > want
  check out want "$name: stdout"
  if [ $# -gt 0 ]; then printf '%s\n' "$@" > want; else : > want; fi
  check err want "$name: stderr"
  [ "$(cat keldsym.sym)" = stale ] || { say "$name: keldsym.sym touched"; fail=1; }
}

run "clean" 'NOP 00 01 00 \n; comment\n\n  LDI 3E 02 01 ; load\n' 0 'INTER.PRO: 2 instructions'
run "CRLF lines" 'NOP 00 01 00 \r\nLDI 3E 02 01 ;x\r\n' 0 'INTER.PRO: 2 instructions'
run "CRLF, fourth field ends the line" 'NOP 00 01 00 \r\nLDI 3E 02 01\r\nJMP C3 03 02 \r\n' 1 \
  'INTER.PRO: 1 instructions' "INTER.PRO:2: warning: no blank after the fourth field; $stops" "$(after 2)"
run "no blank after the fourth field" 'NOP 00 01 00 \nLDI 3E 02 01\nJMP C3 03 02 \n' 1 \
  'INTER.PRO: 1 instructions' "INTER.PRO:2: warning: no blank after the fourth field; $stops" "$(after 2)"
run "a stop, then only comments and blank lines" 'NOP 00 01 00 \nLDI 3E 02 01\n; notes\n\n' 1 \
  'INTER.PRO: 1 instructions' "INTER.PRO:2: warning: no blank after the fourth field; $stops"
# Past the stop every mistake is still reported, the lines checked as if the
# stop were mended: LDI of line 2 then counts for line 6.
run "mistakes after the stop" \
  'NOP 00 01 00 \nLDI 3E 02 01\nABCDEFGHIJK 1 1 0 \nJMP C3\nNOP 1 1 0 \nLDI 2 1 0 \nMOV 40 01 00 \n' 1 \
  'INTER.PRO: 1 instructions' "INTER.PRO:2: warning: no blank after the fourth field; $stops" "$(after 2)" \
  'INTER.PRO:3: warning: mnemonic ABCDEFGHIJK is longer than 10 characters; line skipped' \
  "INTER.PRO:4: warning: no blank after the second field; $too" \
  'INTER.PRO:5: warning: mnemonic NOP is already defined on line 1; this line has no effect' \
  'INTER.PRO:6: warning: mnemonic LDI is already defined on line 2; this line has no effect'

run "three fields" 'NOP 00 01 \n' 1 'INTER.PRO: 0 instructions' \
  "INTER.PRO:1: warning: the fourth field is missing; $stops"
run "two fields" 'NOP 00\n' 1 'INTER.PRO: 0 instructions' "INTER.PRO:1: warning: no blank after the second field; $stops"
run "tab between fields" 'NOP 00 01 00 \nLDI\t3E 02 01 \n' 1 'INTER.PRO: 1 instructions' \
  "INTER.PRO:2: warning: the fourth field is missing; $stops$tab"
run "tab before the comment" 'NOP 00 01 00\t; c\n' 1 'INTER.PRO: 0 instructions' \
  "INTER.PRO:1: warning: no blank after the fourth field; $stops$tab"
run "tab in a comment" 'NOP 00 01 00 ;\tc\n' 0 'INTER.PRO: 1 instructions'
run "tab before the mnemonic" '\tNOP 00 01 00 \nLDI 3E 02 01 \n' 1 'INTER.PRO: 2 instructions' \
  "INTER.PRO:1: warning: the mnemonic holds a tab and matches no source word$tab"
run "a line of tabs" 'NOP 00 01 00 \n\t\t\nLDI 3E 02 01 \n' 1 'INTER.PRO: 1 instructions' \
  "INTER.PRO:2: warning: no blank after the first field; $stops$tab" "$(after 2)"
run "last line without line feed" 'NOP 00 01 00 \nLDI 3E 02 01 ' 1 'INTER.PRO: 1 instructions' \
  "INTER.PRO:2: warning: no blank after the fourth field; $stops$nolf"
run "last line without line feed, two blanks" 'NOP 00 01 00 \nLDI 3E 02 01  ' 0 'INTER.PRO: 2 instructions'
run "last line without line feed, a comment" 'NOP 00 01 00 \n; the end' 0 'INTER.PRO: 1 instructions'
run "mnemonic too long" 'ABCDEFGHIJK 01 01 00 \nabcdefghij 02 01 00 \n' 1 'INTER.PRO: 1 instructions' \
  'INTER.PRO:1: warning: mnemonic ABCDEFGHIJK is longer than 10 characters; line skipped'
run "mnemonic defined twice" 'nop 00 01 00 \n; c\nLDI 3E 02 01 \nNOP 01 01 00 \nnop 02 01 00 \n' 1 \
  'INTER.PRO: 4 instructions' \
  'INTER.PRO:4: warning: mnemonic NOP is already defined on line 1; this line has no effect' \
  'INTER.PRO:5: warning: mnemonic NOP is already defined on line 1; this line has no effect'
run "several warnings, then the end of the load" 'LONGMNEMONIC 1 1 0 \nA 1 1 0 \nA 2 1 0 \nB 1\nC 1 1 0 \n' 1 \
  'INTER.PRO: 2 instructions' \
  'INTER.PRO:1: warning: mnemonic LONGMNEMONIC is longer than 10 characters; line skipped' \
  'INTER.PRO:3: warning: mnemonic A is already defined on line 2; this line has no effect' \
  "INTER.PRO:4: warning: no blank after the second field; $stops" "$(after 4)"
{ printf 'LDI 3E 02 01 ; '; rep c 300; printf '\nJMP C3 03 02 \n'; } > long
run "a line read in parts" "$(sed 's/%/%%/g' long)\n" 1 'INTER.PRO: 1 instructions' \
  "INTER.PRO:1: warning: no blank after the first field; $stops (the line is longer than 254 characters and is read in parts)" \
  "$(after 1)"

# The table full: a comment line, then 256 entries; the 256th (line 257)
# finds the table full; blank lines after it do not matter.
{ printf '; 256 entries\n'; for ((i = 0; i < 256; i++)); do printf 'M%d %X 01 00 \n' $i $((i % 256)); done; printf '\n\n'; } > full
run "table full" "$(cat full)\n" 1 'INTER.PRO: 255 instructions' \
  'INTER.PRO:257: warning: the table is full (255 instructions); this line and the rest are not read'
{ printf '; 255 entries\n'; for ((i = 0; i < 255; i++)); do printf 'M%d %X 01 00 \n' $i $((i % 256)); done; printf '\n; end\n'; } > full
run "255 entries and comments" "$(cat full)\n" 0 'INTER.PRO: 255 instructions'

# The format flags of DATA - 1: a note for each entry that sets 40H (short
# branch) or 20H (high byte first), which a profile written before them may
# set by chance; a warning for 10H, which means nothing, and for a short
# branch whose last byte is not a kind-1 operand. DATA 0 has no flags.
sb='a short branch (40H of DATA - 1): its last operand is a displacement from the end of the instruction, -128 to 127'
hf='high byte first (20H of DATA - 1): its words and longs are written high byte first'
run "short branches" 'BNE D0 42 01 \nBBR 0F 43 05 \nNOP EA 01 00 \nBRA 80 C2 01 \n' 0 'INTER.PRO: 4 instructions' \
  "INTER.PRO:1: note: BNE: $sb" "INTER.PRO:2: note: BBR: $sb" "INTER.PRO:4: note: BRA: $sb"
run "high byte first" 'LDW 21 23 02 \nJRH 18 A3 02 \nLDI 3E 02 01 \n' 0 'INTER.PRO: 3 instructions' \
  "INTER.PRO:1: note: LDW: $hf" "INTER.PRO:2: note: JRH: $hf"
run "both flags" 'BW D0 63 09 \n' 1 'INTER.PRO: 1 instructions' \
  'INTER.PRO:1: warning: BW: bit 40H of DATA - 1 makes a short branch, but the operand of its last byte is not of kind 1; the bit has no effect' \
  "INTER.PRO:1: note: BW: $hf"
run "a short branch without a byte to take it" 'B1 10 41 00 \nB2 11 43 02 \nB3 12 42 00 \n' 1 'INTER.PRO: 3 instructions' \
  'INTER.PRO:1: warning: B1: bit 40H of DATA - 1 makes a short branch, but the operand of its last byte is not of kind 1; the bit has no effect' \
  'INTER.PRO:2: warning: B2: bit 40H of DATA - 1 makes a short branch, but the operand of its last byte is not of kind 1; the bit has no effect' \
  'INTER.PRO:3: warning: B3: bit 40H of DATA - 1 makes a short branch, but the operand of its last byte is not of kind 1; the bit has no effect'
run "bit 10H" 'ODD 00 11 00 \nEVEN 00 91 01 \nZERO CD 00 00 \nNEG 01 8000 00 \n' 1 'INTER.PRO: 4 instructions' \
  'INTER.PRO:1: warning: ODD: bit 10H of DATA - 1 has no meaning; it is ignored' \
  'INTER.PRO:2: warning: EVEN: bit 10H of DATA - 1 has no meaning; it is ignored'
# After a stop the lines are checked as if it were mended: their flags too.
run "flags after a stop" 'NOP 00 01 00\nBNE D0 42 01 \n' 1 'INTER.PRO: 0 instructions' \
  "INTER.PRO:1: warning: no blank after the fourth field; $stops" "$(after 1)" "INTER.PRO:2: note: BNE: $sb"

# --profile names the file; the name is shown as given, found by the case rule.
mkdir -p sub && printf 'NOP 00 01 00\n' > sub/P.PRO
env -i PATH=/usr/bin:/bin "$keld" --check-profile --profile=sub/p.pro > out 2> err
[ $? = 1 ] || { say "--profile: status"; fail=1; }
printf 'sub/P.PRO: 0 instructions\n' > want; check out want "--profile: stdout"
printf 'sub/P.PRO:1: warning: no blank after the fourth field; %s\n' "$stops" > want; check err want "--profile: stderr"

# Found along PATH: the path where it was found.
rm INTER.PRO && mkdir -p bin && printf 'NOP 00 01 00 \n' > bin/INTER.PRO
env -i PATH="$work/bin:/usr/bin" "$keld" --check-profile > out 2> err
[ $? = 0 ] || { say "PATH: status"; fail=1; }
printf '%s/bin/INTER.PRO: 1 instructions\n' "$work" > want; check out want "PATH: stdout"

# No profile: status 7.
env -i PATH=/usr/bin:/bin "$keld" --check-profile > out 2> err
[ $? = 7 ] || { say "no profile: status"; fail=1; }
[ -s out ] && { say "no profile: stdout"; fail=1; }
printf "! Can't open profile INTER.PRO\n" > want; check err want "no profile: stderr"
env -i PATH=/usr/bin:/bin "$keld" --profile=none.pro --check-profile > out 2> err
[ $? = 7 ] || { say "no --profile file: status"; fail=1; }
printf "! Can't open profile none.pro\n" > want; check err want "no --profile file: stderr"
exit $fail
