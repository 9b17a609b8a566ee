#!/usr/bin/env bash
# Hostile input: names that lead to something other than a regular file. A
# FIFO would block the open, /dev/zero would never end; a source, include
# or binary include file that is no regular file cannot be opened, with the
# message of its kind and status 7, and INTER.PRO that is none is not found.
#
# usage: hostile_device_files.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
mkfifo fifo || exit 77
ln -s /dev/zero zero
ln -s /dev/zero Z.ASM
ln -s fifo F.ASM

# $1: test name, $2: expected standard error after the banner; the rest: the
# arguments.
expect_fatal() {
  local name=$1 want=$2
  shift 2
  timeout 20 env -i PATH=/usr/bin:/bin "$keld" "$@" > out 2> err < /dev/null
  local status=$?
  if [ "$status" = 124 ]; then say "$name: no end within 20 seconds"; fail=1; return; fi
  [ "$status" = 7 ] || { say "$name: status $status, expected 7"; fail=1; }
  printf '%s%s' "$banner" "$want" > want
  cmp -s want err || { say "$name: standard error differs"; od -c err | head >&2; fail=1; }
}

expect_fatal "source /dev/zero" $'\nZ.ASM(0): ! Can\'t open source file Z.ASM\n' Z
expect_fatal "source FIFO" $'\nF.ASM(0): ! Can\'t open source file F.ASM\n' F
for f in zero fifo /dev/null; do
  printf '\tDB 1\n\tINCLUDE %s\n\tEND\n' "$f" > A.ASM
  expect_fatal "INCLUDE $f" $'\nA.ASM(2): ! Can\'t open include file '"$f"$'\n' A
  printf '\tBINCLUDE %s\n\tEND\n' "$f" > A.ASM
  expect_fatal "BINCLUDE $f" $'\nA.ASM(1): ! Can\'t open binary include file '"$f"$'\n' A
done

# INTER.PRO as a FIFO: no profile, so NOP is no instruction.
ln -s fifo INTER.PRO
printf '\tNOP\n\tEND\n' > A.ASM
timeout 20 env -i PATH=/usr/bin:/bin "$keld" A > out 2> err < /dev/null
status=$?
[ "$status" = 1 ] || { say "INTER.PRO as a FIFO: status $status, expected 1"; fail=1; }
grep -qaF 'A.ASM(1): ! Bad Operation  -> ' out || { say "INTER.PRO as a FIFO: NOP was not refused"; fail=1; }

exit $fail
