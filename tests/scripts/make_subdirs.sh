#!/usr/bin/env bash
# The Makefile of the manual (docs/keld.md, "Sources in subdirectories,
# lower-case names"), taken from the manual itself: `make -j4` builds
# src/main.asm into src/MAIN.BIN and src/v1.2/boot.asm (a '.' in the
# directory name) into src/v1.2/BOOT.BIN, writing nothing but make's own
# command lines (the runs are --quiet); a second make builds nothing;
# touching one source rebuilds its image only; a source with an error fails
# the build with whole lines: the report and the summary.
#
# usage: make_subdirs.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
srcdir=$(cd "$2" && pwd)
command -v make > /dev/null || { echo "make not found: skipped"; exit 77; }

awk '/^### Sources in subdirectories/ { in_section = 1 }
     in_section && /^```make$/ { in_block = 1; next }
     in_block && /^```$/ { exit }
     in_block { print }' "$srcdir/docs/keld.md" > Makefile
grep -q 'image_rule' Makefile || { say "no Makefile found in docs/keld.md"; exit 1; }

printf 'NOP 00 01 00 \nMVI_A 3E 02 01 \n' > INTER.PRO
mkdir -p src/v1.2
printf ' NOP\n MVI_A 1\n END\n' > src/main.asm
printf ' MVI_A 2\n NOP\n END\n' > src/v1.2/boot.asm

# mk: make -j4 with this build's keld; its output in make.log, status in $status.
mk() {
  make -j4 KELD="$keld" > make.log 2>&1
  status=$?
}

mk
[ "$status" = 0 ] || { say "first make: status $status"; cat make.log >&2; fail=1; }
hexfile '00 3E 01' > want; check src/MAIN.BIN want "src/MAIN.BIN"
hexfile '3E 02 00' > want; check src/v1.2/BOOT.BIN want "src/v1.2/BOOT.BIN"
# Only make's echo of the two commands: keld itself writes nothing.
grep -v '^cd src' make.log > other
[ -s other ] && { say "first make: more than the commands: $(cat other)"; fail=1; }
[ "$(grep -c '^cd src' make.log)" = 2 ] || { say "first make: not two commands: $(cat make.log)"; fail=1; }

mk
[ "$status" = 0 ] || { say "second make: status $status"; fail=1; }
grep -q '^cd ' make.log && { say "second make rebuilt: $(cat make.log)"; fail=1; }

touch -d '+1 second' src/v1.2/boot.asm && sleep 1.1
mk
[ "$(grep '^cd ' make.log)" = "cd src/v1.2 && $keld --quiet --profile=$work/INTER.PRO boot.asm" ] ||
  { say "after touching boot.asm: $(cat make.log)"; fail=1; }

# A source with an error: make fails; keld's lines are the report (a line
# feed after the source line, then "\r\n") and the summary.
printf ' NOP\n PUSH_B\n END\n' > src/main.asm
touch -d '+2 second' src/main.asm && sleep 1.1
mk
[ "$status" = 0 ] && { say "make with an error succeeded"; fail=1; }
grep -v '^cd src\|^make' make.log > got
printf 'MAIN.ASM(2): ! Bad Operation  ->  PUSH_B\n\r\n\a ! Error(s) detected\n' > want
check got want "make with an error: keld's lines"
[ -e src/MAIN.OBJ ] || { say "make with an error: no src/MAIN.OBJ"; fail=1; }

[ "$fail" = 0 ] && echo "pass: the manual's Makefile builds lower-case sources in subdirectories"
exit $fail
