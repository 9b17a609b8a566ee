#!/usr/bin/env bash
# Two pcxconv runs that write one file at the same time. Each run writes its
# file under a temporary name beside it and renames it when it is complete, so
# the file is always the whole output of one of the runs, never the beginning
# of one with the rest of the other; a packed file is verified as its own run
# wrote it. The pairs are repeated to catch the race (written in place, about
# one pair in four left a mixed file): a raw and a packed conversion of the
# black picture, then a PCX and a PNG picture made from its pattern.
#
# usage: pcx_concurrent.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
cases=$2/tests/e2e/pcxconv
cp "$cases/packed_black/in/BLACK.PCX" .
# The black picture's pattern: 29 bands of FF, then a band of FE (its row 239
# is not decoded); packed, the file of the end-to-end case.
{ head -c 9280 /dev/zero | tr '\0' '\377'; head -c 320 /dev/zero | tr '\0' '\376'; } > raw.want
hexfixture "$cases/packed_black/expect/files/BLACK.PW.hex" > packed.want
cp packed.want BLACK.PW
pairs=100
done_raw=$'PCX CONVERTER v1.01, Linux build, ZR version\nDone, file is 9600 bytes long\r'
done_packed=$'PCX CONVERTER v1.01, Linux build, ZR version\nDone, file is 126 bytes long\r\nVerified !\r'

# $1: what the pair writes; $2 and $3: the outputs either run may leave; the
# rest: the statuses and outputs of the two runs in files a.* and b.*.
check_pair() {
  local what=$1 one=$2 other=$3
  cmp -s OUT "$one" || cmp -s OUT "$other" || { say "$what: the file is neither run's output ($(stat -c %s OUT 2>/dev/null || echo no) bytes)"; fail=1; }
  for r in a b; do
    [ "$(cat $r.status)" = 0 ] || { say "$what: a run ended with status $(cat $r.status): $(cat $r.err)"; fail=1; }
  done
  if compgen -G '.OUT.*' > /dev/null; then say "$what: temporary files left: $(echo .OUT.*)"; fail=1; fi
}
run() { local r=$1; shift; "$pcxconv" "$@" > $r.out 2> $r.err < /dev/null; echo $? > $r.status; }

for ((i = 0; i < pairs && fail == 0; i++)); do
  rm -f OUT
  run a BLACK.PCX OUT & run b BLACK.PCX OUT c & wait
  check_pair "conversions, pair $i" raw.want packed.want
  [ "$(cat a.out)" = "$done_raw" ] || { say "conversions, pair $i: the raw run wrote $(od -c a.out | head -3)"; fail=1; }
  [ "$(cat b.out)" = "$done_packed" ] || { say "conversions, pair $i: the packed run wrote $(od -c b.out | head -3)"; fail=1; }
done

# The way back: a PCX picture (608 bytes) and a PNG picture of the pattern.
"$pcxconv" --to-png BLACK.PW png.want > /dev/null || { say "--to-png alone failed"; fail=1; }
"$pcxconv" --to-pcx BLACK.PW pcx.want > /dev/null || { say "--to-pcx alone failed"; fail=1; }
[ "$(stat -c %s pcx.want)" != "$(stat -c %s png.want)" ] || { say "the two pictures have one size: a mixture would not show"; fail=1; }
for ((i = 0; i < pairs / 2 && fail == 0; i++)); do
  rm -f OUT
  run a --to-pcx BLACK.PW OUT & run b --to-png BLACK.PW OUT & wait
  check_pair "pictures, pair $i" pcx.want png.want
done

[ "$fail" = 0 ] && echo "pass: $pairs pairs of conversions and $((pairs / 2)) pairs of pictures, each leaving one whole file"
exit $fail
