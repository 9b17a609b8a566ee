#!/usr/bin/env bash
# Checks the Motorola 6800 profile profiles/6800.pro against the processor's
# opcode map and against an independent assembler, dasm (Debian package dasm;
# its 6803 mode is a superset of the 6800).
#
# 1. Coverage: the opcode map below, written from the 6800 data sheet (its
#    mnemonics, row by row, "-" where the opcode is not documented, and the
#    addressing mode of each row), gives for every documented opcode the one
#    entry it must have: the name (the mnemonic and the mode's suffix), the
#    opcode, DATA (length and flags) and FORM. The profile must hold exactly
#    these 197 entries, each opcode once.
# 2. Edges: a program generated from the profile's entries uses every entry
#    with its operand at the edges of its range (bytes 0, 1, 255; words 0, 1,
#    1234H, 65535; branches 0, the farthest forward, +127, and the farthest
#    backward, -128). keld assembles it, and dasm assembles the same program
#    in Motorola syntax; the images must be the same, byte for byte. dasm's
#    image of the program is committed as 6800_edges.hex: without dasm, keld's
#    image is compared with it, and with dasm, dasm's image must equal it too.
# 3. One past the edges (a byte of 256 or -1, a word of 65536 or -1, a branch
#    of +128 or -129) every entry kind reports "! Range Error".
#
# usage: dasm_6800.sh BINDIR SRCDIR
src=$(cd "$2" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
profile=$src/profiles/6800.pro
committed=$src/tests/scripts/6800_edges.hex
run() { env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=920617449 "$keld" "$@"; }

# The profile's entries: NAME CODE DATA FORM, upper case, as loading reads them.
sed 's/;.*//' "$profile" | awk 'NF >= 4 { print toupper($1), toupper($2), toupper($3), toupper($4) }' > entries

# ------------------------------------------------------------------ coverage
# The 6800 opcode map (rows 0x to Fx, columns x0 to xF) and the addressing
# mode of each row: INH inherent, REL relative, IMM immediate, DIR direct,
# IDX indexed, EXT extended. 8D (BSR) is relative in the immediate row.
cat > map <<'EOF'
0 INH  -    NOP  -    -    -    -    TAP  TPA  INX  DEX  CLV  SEV  CLC  SEC  CLI  SEI
1 INH  SBA  CBA  -    -    -    -    TAB  TBA  -    DAA  -    ABA  -    -    -    -
2 REL  BRA  -    BHI  BLS  BCC  BCS  BNE  BEQ  BVC  BVS  BPL  BMI  BGE  BLT  BGT  BLE
3 INH  TSX  INS  PULA PULB DES  TXS  PSHA PSHB -    RTS  -    RTI  -    -    WAI  SWI
4 INH  NEGA -    -    COMA LSRA -    RORA ASRA ASLA ROLA DECA -    INCA TSTA -    CLRA
5 INH  NEGB -    -    COMB LSRB -    RORB ASRB ASLB ROLB DECB -    INCB TSTB -    CLRB
6 IDX  NEG  -    -    COM  LSR  -    ROR  ASR  ASL  ROL  DEC  -    INC  TST  JMP  CLR
7 EXT  NEG  -    -    COM  LSR  -    ROR  ASR  ASL  ROL  DEC  -    INC  TST  JMP  CLR
8 IMM  SUBA CMPA SBCA -    ANDA BITA LDAA -    EORA ADCA ORAA ADDA CPX  BSR  LDS  -
9 DIR  SUBA CMPA SBCA -    ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX  -    LDS  STS
A IDX  SUBA CMPA SBCA -    ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX  JSR  LDS  STS
B EXT  SUBA CMPA SBCA -    ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX  JSR  LDS  STS
C IMM  SUBB CMPB SBCB -    ANDB BITB LDAB -    EORB ADCB ORAB ADDB -    -    LDX  -
D DIR  SUBB CMPB SBCB -    ANDB BITB LDAB STAB EORB ADCB ORAB ADDB -    -    LDX  STX
E IDX  SUBB CMPB SBCB -    ANDB BITB LDAB STAB EORB ADCB ORAB ADDB -    -    LDX  STX
F EXT  SUBB CMPB SBCB -    ANDB BITB LDAB STAB EORB ADCB ORAB ADDB -    -    LDX  STX
EOF
# Each documented opcode's entry: inherent 1 byte (DATA 01, FORM 00); relative
# 2 bytes, a short branch (42, 01); immediate, direct and indexed 2 bytes with
# a byte (02, 01), except the 16-bit registers' immediates CPX, LDS, LDX, and
# extended: 3 bytes with a word high byte first (23, 02).
awk '{
  row = $1; mode = $2
  for (col = 0; col < 16; col++) {
    m = $(col + 3)
    if (m == "-") continue
    op = sprintf("%s%X", row, col)
    md = (op == "8D") ? "REL" : mode
    if (md == "INH")      print m, op, "01", "00"
    else if (md == "REL") print m, op, "42", "01"
    else if (md == "EXT") print m "_EXT", op, "23", "02"
    else if (md == "IMM" && (m == "CPX" || m == "LDS" || m == "LDX")) print m "_IMM", op, "23", "02"
    else print m "_" md, op, "02", "01"
  }
}' map > want.entries
n=$(wc -l < want.entries)
[ "$n" = 197 ] || { say "the opcode map of this test gives $n opcodes, not 197"; fail=1; }
LC_ALL=C sort entries > got.sorted
LC_ALL=C sort want.entries > want.sorted
if ! cmp -s got.sorted want.sorted; then
  say "6800.pro: the entries differ from the opcode map (< profile, > data sheet):"
  diff got.sorted want.sorted | grep '^[<>]' | head -20 >&2
  fail=1
fi
dups=$(awk '{ print $2 }' entries | LC_ALL=C sort | uniq -d | tr '\n' ' ')
[ -z "$dups" ] || { say "6800.pro: opcodes with more than one entry: $dups"; fail=1; }
dups=$(awk '{ print $1 }' entries | LC_ALL=C sort | uniq -d | tr '\n' ' ')
[ -z "$dups" ] || { say "6800.pro: mnemonics defined twice: $dups"; fail=1; }
long=$(awk 'length($1) > 10 { print $1 }' entries | tr '\n' ' ')
[ -z "$long" ] || { say "6800.pro: mnemonics longer than 10 characters: $long"; fail=1; }

# --------------------------------------------------------------------- edges
# The same list of entries, written for keld (EDGES.ASM) and for dasm
# (edges.a): the entries without a branch first, so that every backward
# branch's target lies within the program.
awk -v keld=EDGES.ASM -v dasm=edges.a '
function both(k, d) { print "        " k > keld; print "        " d > dasm }
function line(name, data, v,    base, mode, m) {
  base = name; mode = ""
  if (match(name, /_(IMM|DIR|IDX|EXT)$/)) { base = substr(name, 1, RSTART - 1); mode = substr(name, RSTART + 1) }
  m = tolower(base)
  if (data == "42")       both(name " $+2" v, m " .+2" v)
  else if (mode == "IMM") both(name " " v, m " #" v)
  else if (mode == "DIR") both(name " " v, m " " v)
  else if (mode == "IDX") both(name " " v, m " " v ",x")
  else if (mode == "EXT") both(name " " v, m ".e " v)
  else                    both(name, m)
}
BEGIN { print "        processor 6803" > dasm; print "        org 0" > dasm }
{ name[NR] = $1; data[NR] = $3; form[NR] = $4 }
END {
  for (pass = 0; pass < 2; pass++)
    for (i = 1; i <= NR; i++) {
      if ((data[i] == "42") != pass) continue
      if (data[i] == "01") line(name[i], data[i], "")
      else if (data[i] == "42") { line(name[i], data[i], "+0"); line(name[i], data[i], "+127"); line(name[i], data[i], "-128") }
      else if (form[i] == "01") { line(name[i], data[i], 0); line(name[i], data[i], 1); line(name[i], data[i], 255) }
      else { line(name[i], data[i], 0); line(name[i], data[i], 1); line(name[i], data[i], 4660); line(name[i], data[i], 65535) }
    }
  print "        END" > keld
}' entries

run --quiet --profile="$profile" EDGES > edges.out 2>&1
status=$?
if [ "$status" != 0 ] || [ ! -f EDGES.BIN ]; then
  say "EDGES.ASM: keld ended with status $status and no image:"; head -20 edges.out >&2; fail=1
fi
hexfixture "$committed" > committed.bin
if command -v dasm > /dev/null 2>&1; then
  if dasm edges.a -f3 -oedges.bin > dasm.out 2>&1 && [ -f edges.bin ]; then
    check EDGES.BIN edges.bin "keld's image against dasm's"
    check edges.bin committed.bin "dasm's image against the committed 6800_edges.hex"
    echo "EDGES: $(wc -c < edges.bin) bytes from dasm"
  else
    say "dasm failed on edges.a:"; head -20 dasm.out >&2; fail=1
  fi
else
  echo "dasm is not installed (Debian package dasm): keld's image is compared with the committed one only"
fi
[ -f EDGES.BIN ] && check EDGES.BIN committed.bin "keld's image against the committed 6800_edges.hex"

# ------------------------------------------------------- one past the edges
# One line per entry kind and edge; each must be reported as a range error.
cat > PAST.ASM <<'EOF'
        LDAA_IMM 256
        LDAA_IMM -1
        STAB_DIR 256
        ADDA_IDX 256
        ADDA_IDX -1
        LDX_IMM  65536
        LDX_IMM  -1
        JMP_EXT  65536
        JSR_EXT  -1
        BRA      $+2+128
        BSR      $+2-129
        BLE      $+2+128
        BEQ      $+2-129
        END
EOF
run --quiet --profile="$profile" PAST > past.out 2>&1
[ "$?" = 1 ] || { say "PAST.ASM: keld's status is not 1"; fail=1; }
for i in $(seq 1 13); do
  grep -q "^PAST.ASM($i): ! Range Error" past.out || { say "PAST.ASM line $i: no range error: $(sed -n "${i}p" PAST.ASM)"; fail=1; }
done
exit $fail
