#!/usr/bin/env bash
# --to-pcx and --to-png on a 9600-byte pattern file that begins with the
# bytes of the packed-file header (50 57 AA 55 E 50 57). It is packed only
# when its stream expands, to its last byte, to the 9600 bytes of a pattern;
# otherwise it is the raw pattern it is. One that reads both ways is taken as
# packed with a warning, and as raw with --raw. Before, every such file was
# taken as packed: a raw pattern was refused, or shown as another picture.
#
# The pictures expected: the PCX picture written must convert back to the
# pattern meant (the way back's promise), and the PNG picture must be the one
# of the same pattern given in a form that reads one way only.
#
# usage: pcx_raw_or_packed.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

# $1: name of the check; $2: the pattern file; $3: the 9600 bytes meant;
# $4: the standard error expected after the banner line; the rest: options.
expect_pattern() {
  local what=$1 file=$2 meant=$3 want_err=$4
  shift 4
  rm -f BACK.PCX AGAIN.PAT PACKED.PW
  timeout 20 "$pcxconv" --to-pcx "$@" "$file" BACK.PCX > out 2> err
  local status=$?
  [ "$status" = 0 ] || { say "$what: --to-pcx status $status: $(cat err)"; fail=1; return; }
  printf '%s' "$want_err" > want
  check err want "$what: --to-pcx standard error"
  "$pcxconv" BACK.PCX AGAIN.PAT > /dev/null 2>&1
  check AGAIN.PAT "$meant" "$what: the PCX picture converts back"
  # The same pattern packed by the converter: a file that is no 9600 bytes
  # and reads only as packed. Its PNG picture is the one to expect (a
  # comparison of the two ways of reading; the PCX picture above, checked
  # against the pattern meant, is what shows the right reading).
  "$pcxconv" BACK.PCX PACKED.PW c > /dev/null 2>&1
  [ "$(stat -c %s PACKED.PW)" != 9600 ] || { say "$what: the packed form is 9600 bytes"; fail=1; }
  "$pcxconv" --to-png PACKED.PW want.png > /dev/null 2>&1 || { say "$what: no PNG of the packed form"; fail=1; }
  timeout 20 "$pcxconv" --to-png "$@" "$file" got.png > out 2> err
  status=$?
  [ "$status" = 0 ] || { say "$what: --to-png status $status: $(cat err)"; fail=1; return; }
  check err want "$what: --to-png standard error"
  check got.png want.png "$what: the PNG picture"
}

# --- Raw only: escape byte 00 and 9593 zero bytes, a stream of 00 00 pairs
# that ends in an escape byte without its count.
{ hexfile '50 57 AA 55 00 50 57'; head -c 9593 /dev/zero; } > RAW.PAT
expect_pattern "raw with the header's bytes" RAW.PAT RAW.PAT ''
# So also with --raw.
expect_pattern "raw with the header's bytes, --raw" RAW.PAT RAW.PAT '' --raw

# --- Both ways: escape byte 01, then AA 01 0A (AA and 9 copies more) and
# 9590 bytes AA: 9593 stream bytes that expand to 9600 bytes AA. (Bit 0 of
# AA is clear: no dot of the last row is lit, which --to-pcx would warn of.)
{ hexfile '50 57 AA 55 01 50 57 AA 01 0A'; head -c 9590 /dev/zero | tr '\0' '\252'; } > BOTH.PAT
head -c 9600 /dev/zero | tr '\0' '\252' > AA.PAT
[ "$(stat -c %s BOTH.PAT)" = 9600 ] || { say "BOTH.PAT is not 9600 bytes"; fail=1; }
expect_pattern "both ways" BOTH.PAT AA.PAT \
  'pcxconv: warning: BOTH.PAT reads both as a packed and as a raw pattern; taken as packed (--raw takes it as raw)
'
expect_pattern "both ways, --raw first" BOTH.PAT BOTH.PAT '' --raw
cp BACK.PCX RAW_FIRST.PCX
# --raw after the names is taken too: the picture of --raw first.
rm -f AFTER.PCX
"$pcxconv" --to-pcx BOTH.PAT AFTER.PCX --raw > out 2> err || { say "--raw after the names: $(cat err)"; fail=1; }
check AFTER.PCX RAW_FIRST.PCX "--raw after the names"

# --- --raw on a packed file that is no raw pattern: refused.
hexfixture "$2/tests/e2e/pcxconv/packed_black/expect/files/BLACK.PW.hex" > BLACK.PW
"$pcxconv" --to-pcx --raw BLACK.PW OUT.PCX > out 2> err
status=$?
[ "$status" = 2 ] || { say "--raw on a packed file: status $status, expected 2"; fail=1; }
printf 'pcxconv: BLACK.PW is not a raw pattern file: it is %d bytes long, not a whole number of 320-byte bands (320 to 16320 bytes)\n' "$(stat -c %s BLACK.PW)" > want
check err want "--raw on a packed file: standard error"
[ ! -e OUT.PCX ] || { say "--raw on a packed file: OUT.PCX was written"; fail=1; }
# Without it, the packed file is read as before.
"$pcxconv" --to-pcx BLACK.PW OUT.PCX > out 2> err || { say "BLACK.PW: $(cat err)"; fail=1; }
[ -s err ] && { say "BLACK.PW: a warning: $(cat err)"; fail=1; }

[ "$fail" = 0 ] && echo "pass: a raw pattern with the header's bytes is raw; one that reads both ways is packed with a warning, raw with --raw"
exit $fail
