#!/usr/bin/env bash
# Output names that the temporary file and its rename must not get wrong,
# for both programs:
#  - a name of 250 bytes, whose temporary name (a '.', the name, six
#    characters) would be longer than a directory entry may be: written;
#  - a dangling symbolic link: the file it names is created, the link stays;
#  - a file that the user may not write (mode 0444): refused with
#    "Permission denied", not replaced by a rename, its mode kept;
#  - a new file in a directory where none may be created: refused with
#    "Permission denied" (not a reason from a later call).
# Permissions do not stop root: run as root, the programs run as nobody
# for those cases (through setpriv), and they are skipped when that fails.
#
# usage: output_refusals.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
cases=$2/tests/e2e/pcxconv
cp "$cases/packed_black/in/BLACK.PCX" .
# The black picture's pattern: 29 bands of FF, then a band of FE.
{ head -c 9280 /dev/zero | tr '\0' '\377'; head -c 320 /dev/zero | tr '\0' '\376'; } > raw.want
printf '\tDB 1, 2\n\tEND\n' > A.ASM
printf '' > INTER.PRO
hexfile '01 02' > image.want
expect_status() { [ "$1" = "$2" ] || { say "$3: status $1, expected $2"; fail=1; }; }
is_link() { [ -L "$1" ] || { say "$2: $1 is no longer a link"; fail=1; }; }
# The programs as a user whom permissions stop.
as_user=()
if [ "$(id -u)" = 0 ]; then
  chmod 0777 "$work"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as_user[@]}" true 2> /dev/null || as_user=(none)
fi
keld_run() { "${as_user[@]}" env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@" > out 2> err; }
pcx_run() { "${as_user[@]}" "$pcxconv" "$@" > out 2> err; }

# --- Long names and dangling links, as whoever runs the test.
saved=("${as_user[@]}")
as_user=()
long=$(rep p 250)
pcx_run BLACK.PCX "$long"
expect_status $? 0 "250-byte output name"
check "$long" raw.want "250-byte output name"
keld_run --deps="$(rep d 250)" A
expect_status $? 0 "250-byte dependency file name"
printf 'A.BIN: INTER.PRO A.ASM\nINTER.PRO:\nA.ASM:\n' > want
check "$(rep d 250)" want "250-byte dependency file name"
check A.BIN image.want "250-byte dependency file name: image"
rm -f A.BIN

mkdir sub
ln -s sub/new.pat NEW.PAT
pcx_run BLACK.PCX new.pat
expect_status $? 0 "dangling link"
is_link NEW.PAT "dangling link"
check sub/new.pat raw.want "dangling link: the file it names"
ln -s sub/a.bin A.BIN
keld_run A
expect_status $? 0 "image through a dangling link"
is_link A.BIN "image through a dangling link"
check sub/a.bin image.want "image through a dangling link: the file it names"
rm -f A.BIN
as_user=("${saved[@]}")

# --- Permissions.
if [ "${as_user[*]}" = none ]; then
  echo "no user whom permissions stop: the permission cases are skipped"
  exit $fail
fi
printf 'old' > OLD.PAT
printf 'old' > old.want
chmod 0444 OLD.PAT
pcx_run BLACK.PCX old.pat
expect_status $? 3 "read-only output"
printf "pcxconv: can't create old.pat: Permission denied\n" > want
check err want "read-only output: standard error"
check OLD.PAT old.want "read-only output: the file"
[ "$(stat -c %a OLD.PAT)" = 444 ] || { say "read-only output: mode $(stat -c %a OLD.PAT)"; fail=1; }

cp old.want A.BIN
chmod 0444 A.BIN
keld_run A
expect_status $? 1 "read-only image"
printf '%s! File error on image file\n' "$banner" > want
check err want "read-only image: standard error"
check A.BIN old.want "read-only image: the file"
[ -e A.OBJ ] && { say "read-only image: the object file should be removed"; fail=1; }

mkdir ro
chmod 0555 ro
pcx_run BLACK.PCX ro/NEW.PAT
expect_status $? 3 "directory without write permission"
printf "pcxconv: can't create ro/NEW.PAT: Permission denied\n" > want
check err want "directory without write permission: standard error"
[ -z "$(ls -A ro)" ] || { say "directory without write permission: ro holds $(ls -A ro)"; fail=1; }
chmod 0755 ro
exit $fail
