#!/usr/bin/env bash
# Checks the 8080 profile examples/INTER.PRO and the demo program against an
# independent assembler: z80asm (Debian package z80asm) encodes the 8080's
# opcodes under Z80 mnemonics (8080 MOV A,B is Z80 LD A,B, and so on).
#
# usage: bash z80asm_check.sh BINDIR SRCDIR
#
# 1. The profile: 244 lines, one per documented 8080 opcode, no opcode and no
#    mnemonic twice, every mnemonic at most 10 characters, and the map file
#    i8080_to_z80.txt naming exactly the profile's mnemonics.
# 2. A program that uses every mnemonic of the profile once (generated from
#    the profile, with a different operand for each instruction) and the demo
#    examples/DEMO.ASM (with DEMO.INC) are assembled by keld, and translated by
#    keld_to_z80.py (macros expanded, strings turned into numbers, mnemonics
#    replaced through the map file) and assembled by z80asm.  The images must
#    be the same, byte for byte.
# Exit status 0: all checks passed; 77: z80asm or python3 missing (skipped);
# anything else: a failure, described on the standard error stream.
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
here="$srcdir/tests/scripts"
examples="$srcdir/examples"

if ! command -v z80asm > /dev/null 2>&1; then
  echo "z80asm is not installed (Debian package z80asm): comparison with an independent assembler skipped"
  exit 77
fi
if ! command -v python3 > /dev/null 2>&1; then
  echo "python3 is not installed: comparison with z80asm skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { printf '%s\n' "$*" >&2; }

# ---------------------------------------------------------------- the profile
python3 -B - "$examples/INTER.PRO" "$here/i8080_to_z80.txt" <<'EOF' || fail=1
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[2]))
from keld_to_z80 import profile_entries
entries = profile_entries(sys.argv[1])
bad = []
if len(entries) != 244:
    bad.append("%d entries loaded, expected 244" % len(entries))
codes = [c for _, c, _, _ in entries]
names = [m for m, _, _, _ in entries]
undocumented = {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0xCB, 0xD9, 0xDD, 0xED, 0xFD}
if len(set(codes)) != len(codes):
    bad.append("an opcode appears twice")
if set(codes) != set(range(256)) - undocumented:
    bad.append("the opcodes are not the 244 documented ones")
if len(set(names)) != len(names):
    bad.append("a mnemonic appears twice")
bad += ["mnemonic longer than 10 characters: " + m for m in names if len(m) > 10]
for m, c, d, f in entries:
    if d not in (1, 2, 3) or f != {1: 0, 2: 1, 3: 2}[d]:
        bad.append("%s: length %d with operand form %d" % (m, d, f))
mapped = set()
for line in open(sys.argv[2]):
    s = line.strip()
    if s and not s.startswith("#"):
        mapped.add(s.split()[0].upper())
if mapped != set(names):
    bad.append("map file and profile differ: %s" % sorted(mapped ^ set(names)))
for b in bad:
    print("INTER.PRO: " + b, file=sys.stderr)
sys.exit(1 if bad else 0)
EOF

# ---------------------------------------------------------------- the images
cp "$examples/INTER.PRO" "$examples/DEMO.ASM" "$examples/DEMO.INC" "$work/"
if ! python3 -B "$here/keld_to_z80.py" allops "$examples/INTER.PRO" > "$work/ALLOPS.ASM"; then
  say "could not write the every-mnemonic program"; exit 1
fi

# Assembles NAME.ASM in the work directory with keld (arguments $2...) and
# with z80asm after the translation; compares the two images.
compare() {
  local name=$1; shift
  (cd "$work" && env SOURCE_DATE_EPOCH=920617449 "$bindir/keld" "$@" > "$name.out" 2> "$name.err")
  local status=$?
  if [ "$status" != 0 ]; then
    say "$name: keld ended with status $status"; cat "$work/$name.err" >&2
    tr '\r' '\n' < "$work/$name.out" | grep -v '^compiling' >&2; fail=1; return
  fi
  if [ ! -f "$work/$name.BIN" ] || [ -e "$work/$name.OBJ" ]; then
    say "$name: expected $name.BIN and no $name.OBJ after a successful run"; fail=1; return
  fi
  if ! (cd "$work" && python3 -B "$here/keld_to_z80.py" translate "$here/i8080_to_z80.txt" "$name.ASM" > "$name.z80"); then
    say "$name: the translation for z80asm failed"; fail=1; return
  fi
  if ! (cd "$work" && z80asm -o "$name.z80.bin" "$name.z80" 2> "$name.z80.err"); then
    say "$name: z80asm failed:"; cat "$work/$name.z80.err" >&2; fail=1; return
  fi
  if ! cmp -s "$work/$name.BIN" "$work/$name.z80.bin"; then
    say "$name: the images differ (keld $(wc -c < "$work/$name.BIN") bytes, z80asm $(wc -c < "$work/$name.z80.bin") bytes); first differences (offset, keld, z80asm, octal):"
    cmp -l "$work/$name.BIN" "$work/$name.z80.bin" 2>&1 | head -10 >&2
    fail=1; return
  fi
  echo "$name: $(wc -c < "$work/$name.BIN") bytes, the same from keld and z80asm"
}

compare ALLOPS ALLOPS
# The demo as the README assembles it: with a listing.
compare DEMO -L DEMO
if [ -f "$work/DEMO.LST" ]; then
  grep -q 'DEMO.INC |Main-> DEMO.ASM' "$work/DEMO.LST" \
    || { say "DEMO.LST: no page header of the include file"; fail=1; }
else
  say "DEMO: no listing DEMO.LST"; fail=1
fi

exit $fail
