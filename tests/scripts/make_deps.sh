#!/usr/bin/env bash
# keld in a make build: `make -j4` on a small project whose rule writes a
# dependency file with --deps (and uses --quiet, --error-format=gnu and
# --include-dir). Touching an include file, a nested include file, a
# binary-include file or the profile rebuilds exactly the images that read
# it; a second make rebuilds nothing; an include file that is removed from
# the sources and from the disk does not stop make.
#
# usage: make_deps.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
command -v make > /dev/null || { echo "make not found: skipped"; exit 77; }

keld_logged

printf 'NOP 00 01 00 \nMVI_A 3E 02 01 \n' > INTER.PRO
mkdir inc
printf ' MVI_A 1\n END\n' > inc/COMMON.INC
printf ' MVI_A 2\n INCLUDE PORTS.INC\n END\n' > inc/IO.INC
printf ' MVI_A 3\n END\n' > inc/PORTS.INC
printf 'LOGO' > inc/LOGO.BIN
printf ' NOP\n INCLUDE COMMON.INC\n END\n' > A.ASM
printf ' NOP\n INCLUDE IO.INC\n END\n' > B.ASM
printf ' INCLUDE COMMON.INC\n INCLUDE IO.INC\n END\n' > C.ASM
printf ' BINCLUDE LOGO.BIN\n END\n' > D.ASM
cat > Makefile <<'EOF2'
KELD = ./keld-logged
IMAGES = A.BIN B.BIN C.BIN D.BIN
all: $(IMAGES)
%.BIN: %.ASM
	$(KELD) --quiet --error-format=gnu --include-dir=inc --deps=$*.d $<
-include $(IMAGES:.BIN=.d)
EOF2

# Runs make -j4 after touching the files $2...; the sources built must be $1.
step() {
  local want=$1
  shift
  [ $# -gt 0 ] && touch -d '+1 second' "$@" && sleep 1.1
  rm -f built.log
  if ! make -j4 > make.log 2>&1; then say "make after touching $*: failed"; cat make.log >&2; fail=1; fi
  local got
  got=$( [ -f built.log ] && sort built.log | tr '\n' ' ')
  [ "$got" = "$want" ] || { say "after touching ${*:-nothing}: built '$got', expected '$want'"; fail=1; }
}

step 'A.ASM B.ASM C.ASM D.ASM '
hexfile '00 3E 01' > want; check A.BIN want "A.BIN"
hexfile '00 3E 02 3E 03' > want; check B.BIN want "B.BIN"
hexfile '3E 01 3E 02 3E 03' > want; check C.BIN want "C.BIN"
printf 'LOGO' > want; check D.BIN want "D.BIN"
printf 'C.BIN: INTER.PRO C.ASM inc/COMMON.INC inc/IO.INC inc/PORTS.INC\nINTER.PRO:\nC.ASM:\ninc/COMMON.INC:\ninc/IO.INC:\ninc/PORTS.INC:\n' > want
check C.d want "C.d"
step ''
step 'A.ASM C.ASM ' inc/COMMON.INC
step 'B.ASM C.ASM ' inc/PORTS.INC
step 'D.ASM ' inc/LOGO.BIN
step 'A.ASM B.ASM C.ASM D.ASM ' INTER.PRO
step 'C.ASM ' C.ASM
# PORTS.INC leaves the project: IO.INC changes, the file goes; make goes on.
printf ' MVI_A 2\n END\n' > inc/IO.INC && rm inc/PORTS.INC
step 'B.ASM C.ASM ' inc/IO.INC
hexfile '3E 01 3E 02' > want; check C.BIN want "C.BIN without PORTS.INC"
exit $fail
