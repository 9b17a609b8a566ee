#!/usr/bin/env bash
# The shipped profiles in profiles/ and --profile=NAME in the build tree:
# the name takes profiles/NAME.pro when no file NAME exists (a file of that
# name wins); a name that is no shipped profile, or that is a path, is no
# profile ("! Can't open profile NAME", status 7); --help lists exactly the
# files of profiles/; every shipped profile passes --check-profile without a
# warning; 8080.pro holds the entries of examples/INTER.PRO, and 8085.pro
# those and RIM and SIM. The installed programs are checked by
# install_package.sh.
#
# usage: shipped_profiles.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
src=$(cd "$2" && pwd)
run() { env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=920617449 "$keld" "$@"; }

# 8080: MVI A,41H, LXI H,1234H, JMP 0 (3E 41, 21 34 12, C3 00 00); 8085 adds
# RIM (20) and SIM (30).
printf 'START: MVI_A 41H\n LXI_H 1234H\n JMP START\n END\n' > a.asm
printf ' RIM\n SIM\n MOV_A_B\n END\n' > b.asm
run --quiet --profile=8080 a > out 2>&1 || { say "--profile=8080: $(cat out)"; fail=1; }
hexfile '3E 41 21 34 12 C3 00 00' > want; check A.BIN want "--profile=8080"
run --quiet --profile=8085 b > out 2>&1 || { say "--profile=8085: $(cat out)"; fail=1; }
hexfile '20 30 78' > want; check B.BIN want "--profile=8085"

# A file of the name wins over the shipped profile.
printf 'MVI_A 99 02 01 ;\n' > 8080
printf ' MVI_A 41H\n END\n' > c.asm
run --quiet --profile=8080 c > out 2>&1
hexfile '99 41' > want; check C.BIN want "a file named 8080"
rm 8080

# No such shipped profile, or a path to one: no profile.
for name in z80 ../profiles/8080 8080.pro /8080 .8080; do
  run --profile="$name" a > out 2> err
  status=$?
  [ "$status" = 7 ] || { say "--profile=$name: status $status, expected 7"; fail=1; }
  printf "%b! Can't open profile %s\n" "$banner" "$name" > want; check err want "--profile=$name: stderr"
done

# --help lists the names of profiles/*.pro, and no other.
listed=$(run --help | sed -n 's/^Shipped profiles for --profile=NAME: //p' | tr ' ' '\n' | LC_ALL=C sort)
files=$(cd "$src/profiles" && ls -- *.pro | sed 's/\.pro$//' | LC_ALL=C sort)
[ -n "$listed" ] && [ "$listed" = "$files" ] || { say "--help lists '$listed', profiles/ holds '$files'"; fail=1; }

# Every shipped profile loads whole, without a warning.
for f in "$src"/profiles/*.pro; do
  name=$(basename "$f" .pro)
  entries=$(sed 's/;.*//' "$f" | grep -c '[^ ]')
  run --check-profile --profile="$name" > out 2> err
  status=$?
  [ "$status" = 0 ] || { say "$name.pro: --check-profile status $status: $(grep warning err | head -3)"; fail=1; }
  grep -q warning err && { say "$name.pro: --check-profile warns"; fail=1; }
  grep -q "/profiles/$name.pro: $entries instructions\$" out || { say "$name.pro: not all $entries lines loaded: $(cat out)"; fail=1; }
done

# 8080.pro is the demo's profile; 8085.pro adds RIM and SIM.
entries() { sed 's/;.*//' "$1" | awk 'NF { print $1, $2, $3, $4 }'; }
[ "$(entries "$src/profiles/8080.pro")" = "$(entries "$src/examples/INTER.PRO")" ] \
  || { say "8080.pro and examples/INTER.PRO hold different entries"; fail=1; }
{ entries "$src/profiles/8080.pro"; printf 'RIM 20 01 00\nSIM 30 01 00\n'; } | LC_ALL=C sort > want
entries "$src/profiles/8085.pro" | LC_ALL=C sort > got
check got want "8085.pro: the 8080's entries and RIM and SIM"
exit $fail
