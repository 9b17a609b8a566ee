#!/usr/bin/env bash
# A symbol table of 10000 labels (390000 bytes of records, more than a small
# program's table) keeps every record as it grows: the image jumps to labels
# defined before and after the table grew, forward and backward, and
# keldsym.sym holds every label with its address and the flags C1 (met in
# pass 2, label, relocatable).
#
# usage: large_symbol_table.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\nJMP C3 03 02 ;\n' > INTER.PRO
{
  echo ' JMP L9999'
  for ((i = 0; i < 10000; i++)); do echo "L$i: NOP"; done
  printf ' JMP L0\n JMP L4000\n JMP L9999\n END\n'
} > BIG.ASM
"$keld" BIG > /dev/null 2> err
status=$?
[ "$status" = 0 ] || { say "status $status, expected 0"; fail=1; }
# L0 stands at 3, after the first jump, and Ln at 3 + n: L4000 at 0FA3H,
# L9999 at 2712H.
{ hexfile 'C3 12 27'; head -c 10000 /dev/zero; hexfile 'C3 03 00 C3 A3 0F C3 12 27'; } > want.bin
check BIG.BIN want.bin "image"
size=$(wc -c < keldsym.sym)
[ "$size" = 390000 ] || { say "keldsym.sym: $size bytes, expected 390000"; fail=1; }
# Record n: the name, zeros up to 33 bytes, the address low byte first,
# the flags C1 00.
record() { printf '%s' "$1"; head -c $((33 - ${#1})) /dev/zero; hexfile "$2 C1 00"; }
for n in 0 4000 9999; do
  record "L$n" "$(printf '%02X %02X 00 00' $(((n + 3) & 255)) $(((n + 3) >> 8)))" > want.rec
  tail -c +$((n * 39 + 1)) keldsym.sym | head -c 39 > got.rec
  check got.rec want.rec "record $n of keldsym.sym"
done
exit "$fail"
