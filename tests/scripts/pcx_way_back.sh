#!/usr/bin/env bash
# The way back, as the manual shows it, with the program itself: for the demo
# picture and every picture of the end-to-end cases that converts to a
# 9600-byte pattern, `pcxconv PIC PIC.PAT C`, `pcxconv --to-pcx PIC.PAT
# BACK.PCX` and `pcxconv BACK.PCX AGAIN.PAT C` give AGAIN.PAT equal to
# PIC.PAT, and the same holds for the raw pattern. Then --help: it names
# every option and command, as the manual page and the manual do.
#
# usage: pcx_way_back.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
src=$2
pictures=("$src/examples/DEMO.PCX")
for f in "$src"/tests/e2e/pcxconv/*/in/*.[Pp][Cc][Xx]; do pictures+=("$f"); done
trips=0
for pic in "${pictures[@]}"; do
  "$pcxconv" "$pic" RAW.PAT > /dev/null 2>&1 || continue
  [ "$(stat -c %s RAW.PAT)" = 9600 ] || continue
  "$pcxconv" "$pic" PIC.PAT C > /dev/null 2> err || { say "$pic: packed conversion failed: $(cat err)"; fail=1; continue; }
  for pat in PIC.PAT RAW.PAT; do
    opt=C; [ $pat = RAW.PAT ] && opt=
    rm -f BACK.PCX AGAIN.PAT
    "$pcxconv" --to-pcx $pat BACK.PCX > out 2> err || { say "$pic, $pat: --to-pcx: $(cat err)"; fail=1; continue; }
    "$pcxconv" BACK.PCX AGAIN.PAT $opt > out 2> err || { say "$pic, $pat: converting back: $(cat err)"; fail=1; continue; }
    cmp -s AGAIN.PAT $pat || { say "$pic, $pat: the pattern differs after the round trip"; fail=1; }
  done
  trips=$((trips + 1))
done
[ "$trips" -ge 3 ] || { say "only $trips pictures made the round trip"; fail=1; }

"$pcxconv" --help > help 2> err
status=$?
[ "$status" = 0 ] || { say "--help: status $status"; fail=1; }
[ -s err ] && { say "--help wrote on standard error: $(cat err)"; fail=1; }
for word in ' C, Compress ' ' D, Display ' '--to-pcx ' '--to-png ' '--raw ' '--help ' '--version ' 'warning'; do
  grep -qF -- "$word" help || { say "--help does not name '$word'"; fail=1; }
done
for doc in "$src/man/pcxconv.1" "$src/docs/pcxconv.md"; do
  for word in --to-pcx --to-png --raw --help --version 'pcxconv: warning: ' '128'; do
    grep -qF -- "$word" "$doc" || grep -qF -- "${word//-/\\-}" "$doc" || { say "${doc##*/} does not name '$word'"; fail=1; }
  done
done

[ "$fail" = 0 ] && echo "pass: $trips pictures back and forth, packed and raw; --help and the manuals name every command"
exit $fail
