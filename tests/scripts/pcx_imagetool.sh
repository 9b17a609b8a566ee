#!/usr/bin/env bash
# A 320x240 black-and-white picture made by a common image tool (netpbm's
# ppmtopcx or pbmtopcx, else ImageMagick) converts to the 9600-byte pattern
# that the cell rule gives, and its packed form verifies and expands to it.
#
# usage: pcx_imagetool.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
#
# The script draws the picture as a PBM, lets the tool turn it into a PCX
# file, and decodes that file itself, row by row as PCX readers do, checking
# that it holds the picture. The expected pattern comes from the decoded PCX
# bits by the rule: byte m of cell k of band b has bit (7 - r) set when the
# PCX bit of pixel (8k + m, 8b + r) is 0; row 239 is never decoded (the
# picture has Ymax 239), so it adds no bits.
set -u
bindir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

if ! command -v python3 >/dev/null 2>&1; then
  echo "skip: python3 is needed to make the picture and work out its pattern"; exit 77
fi

# The picture, 1 = black as PBM has it.
python3 - <<'EOF' || exit 1
import random
W, H = 320, 240
rnd = random.Random(1999)
ink = [[False] * W for _ in range(H)]
for y in range(H):
    for x in range(W):
        if y < 48:                                   # noise: every bit position differs
            ink[y][x] = rnd.random() < 0.5
        elif y < 96:                                 # diagonal stripes
            ink[y][x] = (x + y) % 11 < 3
        elif y < 200:                                # a disc and a frame
            ink[y][x] = (x - 160) ** 2 + (y - 148) ** 2 < 45 ** 2 or x < 3 or x > 316
        else:                                        # bars, down to the last row
            ink[y][x] = (x // 16) % 2 == 1 or y == 239
with open("pic.pbm", "wb") as f:
    f.write(b"P4\n320 240\n")
    for y in range(H):
        f.write(bytes(sum(0x80 >> i for i in range(8) if ink[y][8 * b + i]) for b in range(W // 8)))
EOF

tool=""
# First the manuals' command, `ppmtopcx pic.pbm > PIC.PCX` (Debian's netpbm
# has no pbmtopcx; older netpbm releases had one).
if command -v ppmtopcx >/dev/null 2>&1; then
  tool="netpbm ppmtopcx"; ppmtopcx pic.pbm > PIC.PCX 2>/dev/null
elif command -v pbmtopcx >/dev/null 2>&1; then
  tool="netpbm pbmtopcx"; pbmtopcx pic.pbm > PIC.PCX 2>/dev/null
else
  # ImageMagick's convert (or magick); a convert that is not ImageMagick's
  # does not count. ImageMagick writes a 1-bit PCX only for a palette image,
  # which a trip through GIF makes.
  for c in $(type -ap magick convert 2>/dev/null); do
    if "$c" -version 2>/dev/null | grep -q ImageMagick; then
      tool="ImageMagick $c"; "$c" pic.pbm GIF:- 2>/dev/null | "$c" GIF:- PIC.PCX 2>/dev/null; break
    fi
  done
fi
if [ -z "$tool" ]; then
  echo "skip: no image tool that writes PCX (netpbm's ppmtopcx/pbmtopcx or ImageMagick; apt-get install netpbm)"
  exit 77
fi
echo "picture made by $tool"

fail=0
say() { echo "$*" >&2; fail=1; }

# The tool's header must be the kind the converter reads, and its data must
# hold the picture: black as 0, as the palette (0 = black) says. A tool that
# writes black as 1 is noted; the rule holds all the same.
python3 - <<'EOF' || say "the tool's PCX file is not the 320x240 1-bit picture"
import struct
d = open("PIC.PCX", "rb").read()
bpp, planes = d[3], d[65]
xmax, ymax = struct.unpack_from("<HH", d, 8)
bpl = struct.unpack_from("<H", d, 66)[0]
print("header: %d bit per pixel, Xmax %d, Ymax %d, %d plane, %d bytes per line" % (bpp, xmax, ymax, planes, bpl))
assert (bpp, xmax, ymax, planes, bpl) == (1, 319, 239, 1, 40), "header"
rows, i = [], 128
for y in range(240):
    row = bytearray()
    while len(row) < bpl:
        c = d[i]; i += 1
        if c >= 0xC0:
            row += bytes([d[i]]) * (c & 0x3F); i += 1
        else:
            row.append(c)
    rows.append(row[:bpl])
with open("pic.pbm", "rb") as f:
    f.readline(); f.readline()
    pbm = [f.read(40) for _ in range(240)]
if all(bytes(b ^ 0xFF for b in rows[y]) == pbm[y] for y in range(240)):
    print("the tool writes black as 0")
elif all(bytes(rows[y]) == pbm[y] for y in range(240)):
    print("note: the tool writes black as 1, against its palette; the pattern holds the picture inverted")
else:
    raise SystemExit("its pixels are not the picture's")
pattern = bytearray()
for band in range(30):
    for k in range(40):
        for m in range(8):
            v = 0
            for r in range(8):
                y = 8 * band + r
                if y < 239 and not rows[y][k] & (0x80 >> m):
                    v |= 0x80 >> r
            pattern.append(v)
open("expected.bin", "wb").write(pattern)
EOF
[ "$fail" = 0 ] || exit 1

out=$("$bindir/pcxconv" PIC.PCX RAW.BIN 2>err.txt); status=$?
[ "$status" = 0 ] || say "raw run: status $status: $(cat err.txt)"
case "$out" in *$'Done, file is 9600 bytes long\r'*) ;; *) say "raw run: no Done line for 9600 bytes: $out" ;; esac
cmp -s RAW.BIN expected.bin || say "raw pattern differs from the rule: $(cmp RAW.BIN expected.bin 2>&1 | head -1)"

out=$("$bindir/pcxconv" PIC.PCX PACKED.BIN c 2>err.txt); status=$?
[ "$status" = 0 ] || say "packed run: status $status: $(cat err.txt)"
case "$out" in *$'Verified !\r'*) ;; *) say "packed run: not verified: $out" ;; esac
size=$(wc -c < PACKED.BIN 2>/dev/null || echo 0)
[ "$size" -gt 0 ] && [ "$size" -lt 9600 ] || say "packed file is $size bytes, not smaller than the pattern"

# Expand the packed file independently: header 50 57 AA 55 E 50 57, then
# E 00 = E, E k = k - 1 more copies of the last byte, others as they are.
python3 - <<'EOF' || say "packed file does not expand to the expected pattern"
d = open("PACKED.BIN", "rb").read()
assert d[:4] == b"PW\xaaU" and d[5:7] == b"PW", "header"
e, out, i = d[4], bytearray(), 7
while i < len(d):
    c = d[i]; i += 1
    if c != e:
        out.append(c)
    elif i < len(d):
        k = d[i]; i += 1
        out += bytes([e]) if k == 0 else bytes([out[-1]]) * (k - 1)
assert out == open("expected.bin", "rb").read(), "contents"
EOF

[ "$fail" = 0 ] && echo "pass: $tool picture -> 9600-byte pattern, packed to $size bytes and verified"
exit "$fail"
