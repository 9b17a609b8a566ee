#!/usr/bin/env bash
# Blank and comment lines are counted, and everything after them is numbered
# and assembled, the same whether the run shows the progress line (standard
# output to a file), is --quiet, or follows places for --error-format=gnu:
# - a comment line of 255 bytes with its line feed is one line; one of 256
#   is two (a line holds 255 characters), and what follows the first 255
#   characters is a statement of its own, assembled;
# - thousands of blank, indented, tab, CR LF and comment lines, more than
#   the reader holds at once, are counted one by one; a line whose CR is
#   not followed by its line feed, or that starts with a NUL, is read as
#   any line is (the CR is a blank, the NUL ends the statement).
#
# usage: quiet_lines.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

printf ' NOP 00 01 00 \n' > INTER.PRO
run() { env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@"; }

# Runs A.ASM three ways and checks the lines that the errors are reported
# on against $2 (blank-separated line numbers), and with --error-format=gnu,
# which names the line of the file, against $3 (default $2); $1 names the
# case.
expect_errors() {
  local want=$2 got
  run A > out 2> err
  got=$(grep -a -o 'A\.ASM([0-9]*)' out | tr -dc '0-9\n' | tr '\n' ' ')
  [ "$got" = "$want " ] || say "$1: with the progress line, errors on lines '$got', expected '$want '"
  run --quiet A > out 2> err
  got=$(grep -a -o 'A\.ASM([0-9]*)' out | tr -dc '0-9\n' | tr '\n' ' ')
  [ "$got" = "$want " ] || say "$1: --quiet, errors on lines '$got', expected '$want '"
  run --quiet --error-format=gnu A > out 2> err
  want=${3:-$2}
  got=$(grep -a -o 'A\.ASM:[0-9]*: error' err | tr -dc '0-9\n' | tr '\n' ' ')
  [ "$got" = "$want " ] || say "$1: --error-format=gnu, errors on lines '$got', expected '$want '"
}

# Each case starts with a NOP, so that the lines after it are already read
# ahead when they are taken.
# --- 1. 254 characters and the line feed: one line; FOO is line 3.
{ printf '\tNOP\n;'; rep x 253; printf '\n\tFOO\n\tEND\n'; } > A.ASM
expect_errors "255-byte comment" "3"

# --- 2. 255 characters and the line feed: the line feed is line 3 alone
# (FOO is line 4; in the file it is line 3).
{ printf '\tNOP\n;'; rep x 254; printf '\n\tFOO\n\tEND\n'; } > A.ASM
expect_errors "256-byte comment" "4" "3"

# --- 3. What follows the first 255 characters of a comment line is a
# statement: DB 7 is assembled, and the image is the NOP's 00 and 07.
{ printf '\tNOP\n;'; rep x 254; printf ' DB 7\n\tEND\n'; } > A.ASM
run --quiet A > out 2> err
status=$?
[ "$status" = 0 ] || say "comment tail: status $status, expected 0: $(cat out err)"
printf '\000\007' > want
check A.BIN want "comment tail: image"

# --- 4. A NOP, 3000 quiet lines of eight kinds (about 100 KiB), then a
# line whose CR is a blank before FOO (line 3002), 48 quiet lines, a line
# that starts with a NUL and holds FOO after it (line 3051: no statement),
# 51 quiet lines and FOO on line 3103.
quiet() {
  local i
  for ((i = 0; i < $1; i++)); do
    case $((i % 8)) in
      0) printf '\n' ;;
      1) printf '; comment number %d, some words to make it long enough\n' "$i" ;;
      2) printf '        ; an indented comment\n' ;;
      3) printf '\t\t\n' ;;
      4) printf ';crlf comment\r\n' ;;
      5) printf '   \r\n' ;;
      6) printf ';\n' ;;
      7) printf '\t;%s\n' "$(rep y $((i % 200)))" ;;
    esac
  done
}
{
  printf '\tNOP\n'
  quiet 3000
  printf ' \rFOO\n'
  quiet 48
  printf '\0\tFOO\n'
  quiet 51
  printf '\tFOO\n\tEND\n'
} > A.ASM
[ "$(wc -c < A.ASM)" -gt 70000 ] || say "the quiet lines do not fill more than the reader holds at once"
expect_errors "many quiet lines" "3002 3103"

exit $fail
