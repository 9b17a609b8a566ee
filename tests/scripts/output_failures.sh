#!/usr/bin/env bash
# Output that cannot be written. A file size limit (ulimit -f, in units of
# 1024 bytes, with SIGXFSZ ignored so that a write past it fails with EFBIG;
# permissions would not stop root) makes the object file, the listing or the
# symbol file fail in the middle of a run; an image file that is a link to
# /dev/full fails at its first byte. Every run gets its specified message and
# status, and none reports success for output it did not write.
#
# usage: output_failures.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
errors=$'\a ! Error(s) detected\n'
write_error=$'\n\a! Write Error in Object File\n'
expect_status() { [ "$1" = "$2" ] || { say "$3: status $1, expected $2"; fail=1; }; }
expect_absent() { [ ! -e "$1" ] || { say "$2: $1 should not exist"; fail=1; }; }
size_of() { stat -c %s "$1" 2>/dev/null || echo none; }
# keld in a fresh directory state, with at most $1 KiB per file (0: no limit);
# its status is the function's.
keld_run() {
  local limit=$1
  shift
  rm -f A.OBJ A.BIN A.LST keldsym.sym out err
  if [ "$limit" = 0 ]; then
    env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@" > out 2> err
  else
    # The standard streams go through pipes, which the limit does not reach.
    { { (ulimit -f "$limit" && trap '' XFSZ &&
         exec env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@")
        echo $? > .status; } 2>&1 1>&3 3>&- | cat > err; } 3>&1 | cat > out
    return "$(cat .status)"
  fi
}
printf 'NOP 00 01 00 \n' > INTER.PRO

# --- 1. The object file: a header of 6 bytes (05 'A', the size), 1100 zero
# bytes, an entry item for START and the end record. The bytes from offset
# 1024 on fail: code bytes 1018 to 1099 (82 messages); the entry item's
# value fails at its first byte, which stops the item (1 message); the end
# record fails at its first byte (1 message). 84 messages on the standard
# output, then "Error(s) detected" and status 1; the object file stays with
# the 1024 bytes that fit.
printf 'START::\tDS 1100\n\tEND START\n' > A.ASM
keld_run 1 A
expect_status $? 1 "object file"
count=$(grep -aoF "! Write Error in Object File" out | wc -l)
[ "$count" = 84 ] || { say "object file: $count write error messages, expected 84"; fail=1; }
# Apart from the messages: the progress lines and the symbol table's line.
{ progress A.ASM 1 1; progress A.ASM 1 2; progress A.ASM 2 1; progress A.ASM 2 2; printf '\n'; } > want
awk -v RS="$write_error" -v ORS= '{ print }' out > rest
check rest want "object file: standard output without the messages"
# (Not grep -F: the message holds line feeds, which would make it several
# patterns, among them the empty one that matches anything.)
text=$(cat out; echo x)
if [[ "${text%x}" != *"$write_error"* ]]; then say "object file: the message is not exactly as specified"; fail=1; fi
printf '%s%s' "$banner" "$errors" > want
check err want "object file: standard error"
{ hexfile '0541 4C040000'; head -c 1018 /dev/zero; } > want
check A.OBJ want "object file: the bytes that fit"
expect_absent A.BIN "object file"

# --- 2. The image: a link to /dev/full, which refuses every byte. The
# object file is removed all the same.
printf '\tDB 1, 2, 3\n\tEND\n' > A.ASM
rm -f A.BIN
ln -s /dev/full A.BIN
env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A > out 2> err
expect_status $? 1 "image"
printf '%s! File error on image file\n' "$banner" > want
check err want "image: standard error"
expect_absent A.OBJ "image"
rm -f A.BIN

# --- 3. The listing: 40 lines of about 60 characters, far more than 1 KiB,
# while the object file (48 bytes) and the symbol file (none) fit. The run
# must not report success: a message on standard error, "Error(s)
# detected", status 1, no image; the listing holds the first 1024 bytes of
# the listing the run without a limit writes.
for ((i = 1; i <= 40; i++)); do printf '\tNOP\t; line %d of a listing that does not fit\n' $i; done > A.ASM
printf '\tEND\n' >> A.ASM
keld_run 0 -L A
expect_status $? 0 "listing without a limit"
cp A.LST full.lst
[ "$(size_of full.lst)" -gt 2048 ] || { say "listing: the full listing is too small for the test"; fail=1; }
keld_run 1 -L A
expect_status $? 1 "listing"
printf '%s! Write Error in Listing File A.LST\n%s' "$banner" "$errors" > want
check err want "listing: standard error"
head -c 1024 full.lst > want
check A.LST want "listing: the bytes that fit"
expect_absent A.BIN "listing"
[ -e A.OBJ ] || { say "listing: the object file should stay"; fail=1; }

# The same with a fatal stop in pass 2 (the symbol file is full when the
# records of pass 2 go to it): its message was meant for the listing, which
# does not get it, so the message is shown on standard error too (on a line
# of its own), and the loss is reported there; the status stays 7.
: > A.ASM
for ((i = 0; i < 20; i++)); do printf 'L%d:\tNOP\t; a label, with a comment for the listing\n' $i >> A.ASM; done
for ((i = 0; i < 10; i++)); do printf '\tDW X%d#\t; an external reference, a record of pass 2\n' $i >> A.ASM; done
printf '\tEND\n' >> A.ASM
keld_run 1 -L A
expect_status $? 7 "listing, fatal stop"
printf '%s! Symbol Table Full\n! Write Error in Listing File A.LST\n' "$banner" > want
check err want "listing, fatal stop: standard error"

# A listing that is a link to /dev/full, and a source without END: the
# fatal message goes to the listing, which refuses it, so it is shown on
# standard error as well. With a listing that takes it, it is only there.
printf '\tNOP\n' > A.ASM
for listing in full file; do
  rm -f A.OBJ A.LST keldsym.sym
  [ $listing = full ] && ln -s /dev/full A.LST
  env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" -L A > out 2> err
  expect_status $? 7 "missing END, listing $listing"
  if [ $listing = full ]; then
    printf '%s! Missing END in source file\n! Write Error in Listing File A.LST\n' "$banner" > want
  else
    printf '%s' "$banner" > want
    case "$(cat A.LST)" in
      *'! Missing END in source file') ;;
      *) say "missing END, listing file: the listing does not end with the message"; fail=1 ;;
    esac
  fi
  check err want "missing END, listing $listing: standard error"
done
rm -f A.LST

# --- 4. The symbol file: 40 labels are 1560 bytes of records, beyond 1 KiB.
# Pass 1's records go to the file when pass 2 begins; the append fails: "!
# Symbol Table Full" on the listing stream (the standard output), status 7.
# The file holds the first 1024 bytes of the records.
: > A.ASM
want_records=''
for ((i = 0; i < 40; i++)); do
  printf 'L%d:\tNOP\n' $i >> A.ASM
  name=$(printf 'L%d' $i | od -An -tx1 | tr -d ' \n')
  pad=$(printf '%*s' $((66 - ${#name})) '' | tr ' ' 0)
  want_records+="$name$pad$(printf '%02X000000' $i)4100"
done
printf '\tEND\n' >> A.ASM
keld_run 1 A
expect_status $? 7 "symbol file"
{ for ((i = 1; i <= 41; i++)); do progress A.ASM 1 $i; done; printf '! Symbol Table Full'; } > want
check out want "symbol file: standard output"
printf '%s' "$banner" > want
check err want "symbol file: standard error"
hexfile "$want_records" | head -c 1024 > want
check keldsym.sym want "symbol file: the records that fit"
expect_absent A.BIN "symbol file"

# Records first made in pass 2 (external references) that do not fit: the
# run stops when they are written back after pass 2, with status 7.
: > A.ASM
for ((i = 0; i < 20; i++)); do printf 'L%d:\tNOP\n' $i >> A.ASM; done
for ((i = 0; i < 10; i++)); do printf '\tDW X%d#\n' $i >> A.ASM; done
printf '\tEND\n' >> A.ASM
keld_run 1 A
expect_status $? 7 "symbol file, pass 2"
case "$(cat out)" in
  *'! Symbol Table Full') ;;
  *) say "symbol file, pass 2: the output does not end with the message"; fail=1 ;;
esac
grep -qa 'Pass:2 line:   31' out || { say "symbol file, pass 2: pass 2 did not run to its end"; fail=1; }
expect_absent A.BIN "symbol file, pass 2"
[ "$(size_of keldsym.sym)" = 1024 ] || { say "symbol file, pass 2: $(size_of keldsym.sym) bytes, expected 1024"; fail=1; }

exit $fail
