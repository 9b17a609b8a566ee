#!/usr/bin/env bash
# pcxconv started with standard streams closed (`<&-`, `>&-`, `2>&-`, all
# three): the closed ones get /dev/null at start, so no file of the run takes
# their place; the output file holds exactly its bytes, the streams that are
# open exactly their texts, and the status is 0. The runs: a packed
# conversion with the preview, a small picture with an option that is not
# taken (two warnings), and the two pictures of the way back.
#
# usage: pcx_closed_streams.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
cases=$2/tests/e2e/pcxconv
cp "$cases/packed_black/in/BLACK.PCX" "$cases/raw_small/in/SMALL.PCX" .
hexfixture "$cases/packed_black/expect/files/BLACK.PW.hex" > packed.want
hexfixture "$cases/raw_small/expect/files/OUT.BIN.hex" > small.want
cp packed.want BLACK.PW
# The PCX picture of the black pattern: the header (320x240, 1 bit, 40
# bytes a line, black and white palette), rows 0 to 238 black (runs of 40
# bytes 00) and row 239 white (40 bytes FF), as the pattern has it.
{
  hexfile '0A 05 01 01 0000 0000 3F01 EF00 4800 4800 000000 FFFFFF'
  head -c 42 /dev/zero
  hexfile '00 01 2800 0100'
  head -c 58 /dev/zero
  for ((i = 0; i < 239; i++)); do hexfile 'E8 00'; done
  hexfile 'E8 FF'
} > pcx.want
"$pcxconv" --to-png BLACK.PW png.want > /dev/null 2>&1 || { say "--to-png with open streams failed"; fail=1; }

banner=$'PCX CONVERTER v1.01, Linux build, ZR version\n'
small_warning="pcxconv: warning: SMALL.PCX is 16x9 pixels, not 320x240: its bands are 2 cells wide, not 40; the rows from 8 on are cut; it has 1 band, not 30; the pattern is 16 bytes, not 9600"
option_warning='pcxconv: warning: option "x" is ignored: the options are C (compress) and D (display), known by their first letter'
# name | arguments | file | standard output | standard error
runs=(
  "packed and preview|BLACK.PCX OUT.BIN c d|packed.want|${banner}Done, file is 126 bytes long"$'\r\nVerified !\r\nPress a key to display (320*200)\r\n'"|"
  "warnings|SMALL.PCX OUT.BIN x|small.want|${banner}Done, file is 16 bytes long"$'\r\n'"|$option_warning"$'\n'"$small_warning"$'\n'
  "--to-pcx|--to-pcx BLACK.PW OUT.BIN|pcx.want|${banner}Done, file is 608 bytes long"$'\r\n'"|"
  "--to-png|--to-png BLACK.PW OUT.BIN|png.want|${banner}Done, file is $(stat -c %s png.want) bytes long"$'\r\n'"|"
)

for entry in "${runs[@]}"; do
  IFS='|' read -r name args file out err <<< "$entry"
  # (read stops at the first line feed: take the texts from the entry itself.)
  rest=${entry#*|*|*|}; out=${rest%%|*}; err=${rest#*|}
  read -r -a argv <<< "$args"
  for closed in stdin stdout stderr all; do
    rm -f OUT.BIN stdout.txt stderr.txt
    case $closed in
      stdin) "$pcxconv" "${argv[@]}" <&- > stdout.txt 2> stderr.txt ;;
      stdout) "$pcxconv" "${argv[@]}" < /dev/null >&- 2> stderr.txt ;;
      stderr) "$pcxconv" "${argv[@]}" < /dev/null > stdout.txt 2>&- ;;
      all) "$pcxconv" "${argv[@]}" <&- >&- 2>&- ;;
    esac
    status=$?
    what="$name, $closed closed"
    [ "$status" = 0 ] || { say "$what: status $status"; fail=1; }
    check OUT.BIN "$file" "$what"
    if [ -e stdout.txt ]; then printf '%s' "$out" > want; check stdout.txt want "$what: standard output"; fi
    if [ -e stderr.txt ]; then printf '%s' "$err" > want; check stderr.txt want "$what: standard error"; fi
  done
done

[ "$fail" = 0 ] && echo "pass: ${#runs[@]} runs, each with stdin, stdout, stderr and all three closed"
exit $fail
