#!/usr/bin/env bash
# SET and EQU names that an operand of pass 2 reads before the name's first
# definition in pass 2. Such a read gives the value that pass 1 left in the
# name; when the definition then gives another value or relocation class,
# the code made from the read is wrong: "! Phase Error  " on the definition
# line, status 1, no image. A name read ahead with the value it keeps, and
# names that nothing reads ahead (redefined by SET or EQU any number of
# times), stay as they were.
#
# usage: phase_values.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\nJMP C3 03 02 ;\n' > INTER.PRO

# name | source lines (\n between them) | status | the image (status 0) |
# the lines reported with "! Phase Error" (status 1)
cases=(
  # pass 1: Y undefined, X = 1; pass 2 reads X = 1, then X = 6.
  "chain|\tDB X\nX\tEQU Y+1\nY\tEQU 5\n\tEND|1||2"
  # pass 1 ends with X = 2; pass 2 reads 2, then defines X = 1 first.
  "set read ahead|\tDB X\nX\tSET 1\nX\tSET 2\n\tEND|1||2"
  # the same value and class in both passes
  "same value|\tDB X\nX\tEQU 5\n\tEND|0|05|"
  "read after the change|\tDB X\nX\tEQU Y+1\nY\tEQU 5\nZ\tEQU X\n\tDB Z\n\tEND|1||2"
  "defined first|X\tEQU 7\n\tDB X\nX\tEQU 8\n\tDB X\n\tEND|0|0708|"
  "set counter|N\tSET 0\n\tDB N\nN\tSET N+1\n\tDB N\nN\tSET N+1\n\tDB N\n\tEND|0|000102|"
  # Y reads X as absolute 0; X becomes L, relocatable 0: same value, other class.
  "relocation class|Y\tEQU X\nX\tEQU L\nL:\tDB Y\n\tEND|1||2"
  # a label read through an EQU defined after the use, the label before it
  "label before|M:\tNOP\n\tJMP S\nS\tEQU M\n\tEND|0|00C30000|"
  # a forward label through an EQU: pass 1 gave S the value 0
  "label after|\tJMP S\nS\tEQU M\nM:\tNOP\n\tEND|1||2"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name src status image lines <<< "$row"
  rm -f P.BIN P.OBJ
  printf '%b\n' "$src" > P.ASM
  env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" P > out 2> err
  got=$?
  [ "$got" = "$status" ] || { say "$name: status $got, expected $status"; fail=1; }
  reported=$(grep -ao 'P.ASM([0-9]*): ! Phase Error' out | sed 's/P.ASM(\([0-9]*\)).*/\1/' | paste -sd, -)
  [ "$reported" = "$lines" ] || { say "$name: phase errors on lines '$reported', expected '$lines'"; fail=1; }
  if [ "$status" = 0 ]; then
    hexfile "$image" > want
    check P.BIN want "$name: image"
  else
    [ ! -e P.BIN ] || { say "$name: an image was written"; fail=1; }
    [ -e P.OBJ ] || { say "$name: the object file should stay"; fail=1; }
  fi
done
exit $fail
