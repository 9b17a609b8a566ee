#!/usr/bin/env bash
# Checks the 8051 profile profiles/8051.pro against the 8051's opcode map and
# against an independent assembler, as31 (Debian package as31).
#
# usage: bash as31_check.sh BINDIR SRCDIR
#
# 1. Coverage: the opcode map below, written from the 8051's data sheet (the
#    instruction set table of the MCS-51 family), lists the 255 documented
#    opcodes in the 8051's own spelling.  Every one of them must have exactly
#    one entry in the profile, and the profile no entry for another byte (A5,
#    the undefined one).  Each entry must be named by the naming rule of
#    docs/profiles/8051.md and have the length and operand kinds that the
#    operands of the map give (a byte for a direct address, an immediate, a
#    bit, a displacement or the low byte of an AJMP/ACALL target; a word,
#    high byte first, for addr16 and #data16; the short-branch flag for rel).
# 2. The images: a program with three instructions for every entry, whose
#    operands are at the edges of their ranges (0, 1 and 255 for a byte, the
#    second byte operand of an instruction 255, 0, 1; 0, 1 and 65535 for a
#    word; displacements of -128, +127 and 0), is assembled by keld with
#    --profile=8051 and, written in the 8051's spelling, by as31.  keld's
#    image must equal the committed image i8051_edges.hex (which as31 wrote),
#    and, when as31 is installed, the image as31 writes now.
# Exit status 0: all checks passed (the comparison with as31 is left out,
# with a message, when as31 is not installed); anything else: a failure,
# described on the standard error stream.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
src=$(cd "$2" && pwd)
profile="$src/profiles/8051.pro"
committed="$src/tests/scripts/i8051_edges.hex"

# The opcode map of the data sheet: one line per high nibble, the sixteen
# instructions of the low nibbles 0 to F separated by '|' (- for A5).
cat > map.txt <<'EOF'
0 NOP|AJMP addr11|LJMP addr16|RR A|INC A|INC dir|INC @R0|INC @R1|INC R0|INC R1|INC R2|INC R3|INC R4|INC R5|INC R6|INC R7
1 JBC bit,rel|ACALL addr11|LCALL addr16|RRC A|DEC A|DEC dir|DEC @R0|DEC @R1|DEC R0|DEC R1|DEC R2|DEC R3|DEC R4|DEC R5|DEC R6|DEC R7
2 JB bit,rel|AJMP addr11|RET|RL A|ADD A,#data|ADD A,dir|ADD A,@R0|ADD A,@R1|ADD A,R0|ADD A,R1|ADD A,R2|ADD A,R3|ADD A,R4|ADD A,R5|ADD A,R6|ADD A,R7
3 JNB bit,rel|ACALL addr11|RETI|RLC A|ADDC A,#data|ADDC A,dir|ADDC A,@R0|ADDC A,@R1|ADDC A,R0|ADDC A,R1|ADDC A,R2|ADDC A,R3|ADDC A,R4|ADDC A,R5|ADDC A,R6|ADDC A,R7
4 JC rel|AJMP addr11|ORL dir,A|ORL dir,#data|ORL A,#data|ORL A,dir|ORL A,@R0|ORL A,@R1|ORL A,R0|ORL A,R1|ORL A,R2|ORL A,R3|ORL A,R4|ORL A,R5|ORL A,R6|ORL A,R7
5 JNC rel|ACALL addr11|ANL dir,A|ANL dir,#data|ANL A,#data|ANL A,dir|ANL A,@R0|ANL A,@R1|ANL A,R0|ANL A,R1|ANL A,R2|ANL A,R3|ANL A,R4|ANL A,R5|ANL A,R6|ANL A,R7
6 JZ rel|AJMP addr11|XRL dir,A|XRL dir,#data|XRL A,#data|XRL A,dir|XRL A,@R0|XRL A,@R1|XRL A,R0|XRL A,R1|XRL A,R2|XRL A,R3|XRL A,R4|XRL A,R5|XRL A,R6|XRL A,R7
7 JNZ rel|ACALL addr11|ORL C,bit|JMP @A+DPTR|MOV A,#data|MOV dir,#data|MOV @R0,#data|MOV @R1,#data|MOV R0,#data|MOV R1,#data|MOV R2,#data|MOV R3,#data|MOV R4,#data|MOV R5,#data|MOV R6,#data|MOV R7,#data
8 SJMP rel|AJMP addr11|ANL C,bit|MOVC A,@A+PC|DIV AB|MOV dir,dir|MOV dir,@R0|MOV dir,@R1|MOV dir,R0|MOV dir,R1|MOV dir,R2|MOV dir,R3|MOV dir,R4|MOV dir,R5|MOV dir,R6|MOV dir,R7
9 MOV DPTR,#data16|ACALL addr11|MOV bit,C|MOVC A,@A+DPTR|SUBB A,#data|SUBB A,dir|SUBB A,@R0|SUBB A,@R1|SUBB A,R0|SUBB A,R1|SUBB A,R2|SUBB A,R3|SUBB A,R4|SUBB A,R5|SUBB A,R6|SUBB A,R7
A ORL C,/bit|AJMP addr11|MOV C,bit|INC DPTR|MUL AB|-|MOV @R0,dir|MOV @R1,dir|MOV R0,dir|MOV R1,dir|MOV R2,dir|MOV R3,dir|MOV R4,dir|MOV R5,dir|MOV R6,dir|MOV R7,dir
B ANL C,/bit|ACALL addr11|CPL bit|CPL C|CJNE A,#data,rel|CJNE A,dir,rel|CJNE @R0,#data,rel|CJNE @R1,#data,rel|CJNE R0,#data,rel|CJNE R1,#data,rel|CJNE R2,#data,rel|CJNE R3,#data,rel|CJNE R4,#data,rel|CJNE R5,#data,rel|CJNE R6,#data,rel|CJNE R7,#data,rel
C PUSH dir|AJMP addr11|CLR bit|CLR C|SWAP A|XCH A,dir|XCH A,@R0|XCH A,@R1|XCH A,R0|XCH A,R1|XCH A,R2|XCH A,R3|XCH A,R4|XCH A,R5|XCH A,R6|XCH A,R7
D POP dir|ACALL addr11|SETB bit|SETB C|DA A|DJNZ dir,rel|XCHD A,@R0|XCHD A,@R1|DJNZ R0,rel|DJNZ R1,rel|DJNZ R2,rel|DJNZ R3,rel|DJNZ R4,rel|DJNZ R5,rel|DJNZ R6,rel|DJNZ R7,rel
E MOVX A,@DPTR|AJMP addr11|MOVX A,@R0|MOVX A,@R1|CLR A|MOV A,dir|MOV A,@R0|MOV A,@R1|MOV A,R0|MOV A,R1|MOV A,R2|MOV A,R3|MOV A,R4|MOV A,R5|MOV A,R6|MOV A,R7
F MOVX @DPTR,A|ACALL addr11|MOVX @R0,A|MOVX @R1,A|CPL A|MOV dir,A|MOV @R0,A|MOV @R1,A|MOV R0,A|MOV R1,A|MOV R2,A|MOV R3,A|MOV R4,A|MOV R5,A|MOV R6,A|MOV R7,A
EOF

# The profile's entries: mnemonic, code, data, form (comments removed).
sed 's/;.*//' "$profile" | awk 'NF >= 4 { print toupper($1), toupper($2), toupper($3), toupper($4) }' > entries.txt

# Checks the profile against the map; writes EDGES.ASM for keld and
# edges.a51 for as31.  The program starts with 128 NOPs, so that every
# backward displacement of -128 has a target at or above 0.
awk -v keldsrc=EDGES.ASM -v peersrc=edges.a51 '
function hex(s,   i, v) { v = 0; s = toupper(s)
  for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1
  return v }
function bad(msg) { print "8051.pro: " msg > "/dev/stderr"; failed = 1 }
# How the naming rule spells an operand of the map ("" for a jump target).
function spell(a) {
  if (a == "dir") return "D"
  if (a == "#data" || a == "#data16") return "I"
  if (a == "bit") return "BIT"
  if (a == "/bit") return "NBIT"
  if (a == "@R0" || a == "@R1") return "I" substr(a, 2)
  if (a == "@DPTR") return "IDP"
  if (a == "@A+DPTR") return "ADP"
  if (a == "@A+PC") return "APC"
  if (a == "rel" || a == "addr16") return ""
  return a
}
# The bytes an operand of the map takes after the opcode (0: none).
function size(a) {
  if (a == "dir" || a == "#data" || a == "bit" || a == "/bit" || a == "rel" || a == "addr11") return 1
  if (a == "#data16" || a == "addr16") return 2
  return 0
}
FILENAME == ARGV[1] {        # the profile
  if ($1 in named) bad("mnemonic " $1 " appears twice")
  named[$1] = 1
  if (length($1) > 10) bad("mnemonic " $1 " is longer than 10 characters")
  c = hex($2)
  count[c]++; name[c] = $1; data[c] = hex($3); form[c] = hex($4)
  next
}
{                  # a row of the map
  n = split(substr($0, 3), cell, "|")
  if (n != 16) bad("map row " $1 " has " n " cells")
  for (i = 1; i <= n; i++) {
    op = hex($1) * 16 + i - 1
    if (cell[i] == "-") { undefined[op] = 1; continue }
    syntax[op] = cell[i]; documented++
  }
}
END {
  if (documented + 0 != 255) bad("the map lists " documented + 0 " opcodes, not 255")
  for (op = 0; op < 256; op++) {
    if (op in undefined) {
      if (count[op]) bad(sprintf("an entry for the undefined opcode %02X: %s", op, name[op]))
      continue
    }
    if (count[op] != 1) { bad(sprintf("%d entries for opcode %02X (%s)", count[op], op, syntax[op])); continue }
    # The name, the length, the kinds and the flags that the map gives.
    split(syntax[op], w, " ")
    na = w[2] == "" ? 0 : split(w[2], arg, ",")
    want = w[1]; len = 1; kinds = 0; nk = 0; flags = 0
    for (j = 1; j <= na; j++) {
      s = arg[j] == "addr11" ? int(op / 32) : spell(arg[j])
      if (s != "") want = want "_" s
      z = size(arg[j])
      if (z) { kinds += z * 4 ^ nk; nk++; len += z }
      if (z == 2) flags = 32
      if (arg[j] == "rel") flags = 64
    }
    if (name[op] != want) bad(sprintf("opcode %02X (%s) is named %s, the naming rule gives %s", op, syntax[op], name[op], want))
    if (data[op] != len + flags || form[op] != kinds)
      bad(sprintf("%s: data %02X form %02X, the map gives data %02X form %02X", name[op], data[op], form[op], len + flags, kinds))
    opsyn[op] = syntax[op]; oplen[op] = len
  }
  if (failed) exit 1

  # The program: 128 NOPs, then every entry three times.
  addr = 0
  for (i = 0; i < 128; i++) { print "        NOP" > keldsrc; print "        nop" > peersrc; addr++ }
  split("0 1 255", first, " "); split("255 0 1", second, " ")
  split("0 1 65535", word, " "); split("-128 127 0", disp, " ")
  for (op = 0; op < 256; op++) {
    if (!(op in opsyn)) continue
    for (k = 1; k <= 3; k++) {
      split(opsyn[op], w, " ")
      na = w[2] == "" ? 0 : split(w[2], arg, ",")
      nb = 0; keldops = ""; peer = ""
      # The operands of the 8051 spelling with their values; the bytes of
      # MOV dir,dir are the source (its second operand), then the destination.
      for (j = 1; j <= na; j++) {
        a = arg[j]; text = a
        if (size(a) == 1 && a != "rel") {
          v = (nb++ == 0 ? first[k] : second[k])
          if (op == 133) v = (j == 1 ? second[k] : first[k])
          text = a == "#data" ? "#" v : a == "/bit" ? "/" v : v
          if (a == "addr11") text = int((addr + 2) / 2048) * 2048 + int(op / 32) * 256 + v
          value[j] = v
        } else if (size(a) == 2) {
          v = word[k]; text = (a == "#data16" ? "#" v : v); value[j] = v
        } else if (a == "rel") {
          v = addr + oplen[op] + disp[k]; text = v; value[j] = v
        } else value[j] = ""
        peer = peer (j > 1 ? "," : "") text
      }
      if (op == 133) keldops = value[2] "," value[1]
      else for (j = 1; j <= na; j++) if (value[j] != "") keldops = keldops (keldops == "" ? "" : ",") value[j]
      printf "        %-10s %s\n", name[op], keldops > keldsrc
      printf "        %-5s %s\n", tolower(w[1]), peer > peersrc
      addr += oplen[op]
    }
  }
  print "        END" > keldsrc
  print "        .end" > peersrc
}' entries.txt map.txt || fail=1
[ "$fail" = 0 ] || exit 1

# keld's image against the committed one.
env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=920617449 "$keld" --quiet --profile=8051 EDGES > keld.out 2>&1
status=$?
[ "$status" = 0 ] || { say "keld: status $status"; head -20 keld.out >&2; exit 1; }
hexfixture "$committed" > want.bin
check EDGES.BIN want.bin "keld with --profile=8051 against the committed image i8051_edges.hex"

# as31's image, when as31 is there.
if ! command -v as31 > /dev/null 2>&1; then
  echo "as31 is not installed (Debian package as31): only the committed image is compared"
  exit $fail
fi
if ! as31 -Fbin -Oedges.bin edges.a51 > as31.out 2>&1; then
  say "as31 failed:"; cat as31.out >&2; exit 1
fi
check EDGES.BIN edges.bin "keld with --profile=8051 against as31"
check edges.bin want.bin "as31 against the committed image i8051_edges.hex"
[ "$fail" = 0 ] && echo "EDGES: $(wc -c < EDGES.BIN) bytes, the same from keld, as31 and the committed image"
exit $fail
