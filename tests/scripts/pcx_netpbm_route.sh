#!/usr/bin/env bash
# netpbm's route to a picture the converter takes, as the manuals and the
# refusal of a picture too large give it:
#
# - a 640x480 PCX picture is refused with its size and the route; the route
#   in the message, run as it stands, makes a 320x240 PCX picture that
#   converts to the 9600-byte pattern without a warning;
# - the manuals' route from a PNG picture (pcxconv.md and the manual page),
#   run on a 640x480 PNG picture with an alpha channel, does the same;
# - a 320x240 PNG picture in colours and with alpha, read by pcxconv itself,
#   gives the pattern of the PCX picture that the route makes of it: netpbm
#   composites over white and weighs the colours (ppmtopgm) as pcxconv does.
#
# usage: pcx_netpbm_route.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
src=$(cd "$2" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
for tool in pngtopnm pnmtopng pamscale ppmtopgm pgmtopbm ppmtopcx pcxtoppm; do
  command -v "$tool" > /dev/null 2>&1 || { echo "skip: netpbm's $tool is not installed (apt-get install netpbm)"; exit 77; }
done

# A drawing of W x H in grey (P2): a dark disc and dark bars on light grey.
drawing() {
  awk -v w="$1" -v h="$2" 'BEGIN { print "P2"; print w, h; print 255
    for (y = 0; y < h; y++) { line = ""
      for (x = 0; x < w; x++) {
        v = ((x - w / 2) ^ 2 + (y - h / 2) ^ 2 < (h / 3) ^ 2) ? 30 : 220
        if (y % 40 < 12 && int(x / 24) % 2 == 1) v = 60
        line = line v " " }
      print line } }'
}
# A 320x240 picture in colours (P3): bands of red, green, blue, yellow,
# black and white, each far from half of the luminance; and an alpha mask
# (P2) that makes every third column of it transparent.
colours() {
  awk 'BEGIN { print "P3"; print 320, 240; print 255
    split("255 0 0,0 255 0,0 0 255,255 255 0,0 0 0,255 255 255", c, ",")
    for (y = 0; y < 240; y++) { line = ""
      for (x = 0; x < 320; x++) line = line c[1 + int((x + y / 3) / 20) % 6] " "
      print line } }'
}
mask() {
  awk 'BEGIN { print "P2"; print 320, 240; print 255
    for (y = 0; y < 240; y++) { line = ""
      for (x = 0; x < 320; x++) line = line (x % 3 == 0 && y > 100 ? 0 : 255) " "
      print line } }'
}
drawing 640 480 > big.pgm
pgmtopbm -threshold big.pgm 2> /dev/null | ppmtopcx > BIG.PCX 2> /dev/null
# The PNG picture has an alpha channel: its left half transparent.
awk 'NR <= 3 { print; next } { line = ""; for (i = 1; i <= NF; i++) line = line (i <= 320 ? 0 : 255) " "; print line }' \
  big.pgm > alpha.pgm
pnmtopng -alpha=alpha.pgm big.pgm > BIG.PNG 2> /dev/null
[ -s BIG.PCX ] && [ -s BIG.PNG ] || { say "netpbm made no pictures"; exit 1; }

# converts NAME WHAT: the picture converts to the 9600-byte pattern, status
# 0, nothing on the standard error stream.
converts() {
  rm -f OUT.PAT
  "$pcxconv" "$1" OUT.PAT > out 2> err < /dev/null
  local status=$?
  [ "$status" = 0 ] || { say "$2: $1: status $status: $(cat err)"; fail=1; return; }
  [ -s err ] && { say "$2: $1: $(cat err)"; fail=1; }
  [ "$(stat -c %s OUT.PAT)" = 9600 ] || { say "$2: $1 makes $(stat -c %s OUT.PAT) bytes, not 9600"; fail=1; }
}

# --- The refusal of the 640x480 PCX picture, and its route.
route='pcxtoppm BIG.PCX | pamscale -width 320 -height 240 | ppmtopgm | pgmtopbm -threshold | ppmtopcx > SMALL.PCX'
"$pcxconv" BIG.PCX OUT.PAT > out 2> err < /dev/null
status=$?
[ "$status" = 2 ] || { say "BIG.PCX: status $status, expected 2"; fail=1; }
printf '%s\n' "pcxconv: BIG.PCX is 640x480; the converter reads 320x240 pictures (pamscale -width 320 -height 240 makes one: $route)" > want
check err want "BIG.PCX: the refusal"
[ ! -e OUT.PAT ] || { say "BIG.PCX: OUT.PAT was written"; fail=1; }
given=$(sed -n 's/.*makes one: \(.*\))$/\1/p' err)
bash -c "$given" 2> /dev/null || say "the message's route fails: $given"
converts SMALL.PCX "the message's route"

# --- The manuals' route from a PNG picture: each a line that begins with
# pngtopnm and passes pamscale -width 320 -height 240.
md=$(sed -n '/^## Pictures from image tools/,/^## /p' "$src/docs/pcxconv.md" | grep -E '^ *pngtopnm .*pamscale -width 320 -height 240')
page=$(sed 's/\\-/-/g' "$src/man/pcxconv.1" | sed -n 's/^\$ \(pngtopnm .*pamscale -width 320 -height 240.*\)/\1/p')
for where in md page; do
  cmd=${!where}
  [ -n "$cmd" ] || { say "$where: no route from a PNG picture found"; fail=1; continue; }
  [ "$(printf '%s\n' "$cmd" | wc -l)" = 1 ] || { say "$where: more than one route: $cmd"; fail=1; continue; }
  rm -f PIC.PCX
  # The manuals name the picture PIC.PNG and the result PIC.PCX.
  cp BIG.PNG PIC.PNG
  bash -c "$cmd" 2> /dev/null || { say "$where: '$cmd' fails"; fail=1; continue; }
  converts PIC.PCX "$where: $cmd"
done

# --- pcxconv's own reading of a PNG picture against netpbm's route.
colours > colours.ppm
mask > mask.pgm
pnmtopng -alpha=mask.pgm colours.ppm > RGBA.PNG 2> /dev/null
pnmtopng colours.ppm > RGB.PNG 2> /dev/null
for png in RGB.PNG RGBA.PNG; do
  pngtopnm -mix -background white "$png" 2> /dev/null | ppmtopgm | pgmtopbm -threshold | ppmtopcx > ROUTE.PCX 2> /dev/null
  "$pcxconv" ROUTE.PCX ROUTE.PAT > /dev/null 2>&1 || { say "$png: the route's picture is refused"; fail=1; continue; }
  converts "$png" "pcxconv's own reading"
  cmp -s OUT.PAT ROUTE.PAT || { say "$png: pcxconv reads another pattern than netpbm's route gives"; fail=1; }
done
# The transparent columns count: the two pictures differ.
"$pcxconv" RGB.PNG RGB.PAT > /dev/null 2>&1
cmp -s RGB.PAT OUT.PAT && { say "RGB.PNG and RGBA.PNG give one pattern: the alpha channel is not read"; fail=1; }

[ "$fail" = 0 ] && echo "pass: the refusal's route and the manuals' route make pictures that convert; PNG reading agrees with netpbm"
exit "$fail"
