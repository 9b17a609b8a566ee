#!/usr/bin/env bash
# An interrupted run (SIGINT, SIGTERM, SIGHUP) ends with status 128 + the
# signal and leaves no half-written output: the image is written under a
# temporary name and renamed only when complete, the object file that pass 2
# is writing is removed, and files the run has not yet replaced stay as they
# were. Before, an image cut off in the middle was left under its own name,
# newer than its source, and the run ended with the signal's default action.
#
# usage: interrupted_run.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
# Background jobs of a shell without job control ignore SIGINT.
set -m
printf 'NOP 00 01 00 ;\n' > INTER.PRO
# 100,000 labelled lines (some 70 ms a pass), then 64 MB of zeros, which
# take some 30 ms to copy into the image.
{ awk 'BEGIN { for (i = 0; i < 100000; i++) printf "L%d:\tNOP\n", i }'; printf '\tDS 64000000\n\tEND\n'; } > A.ASM

# interrupt SIGNAL STATUS PATTERN: starts keld, sends SIGNAL as soon as a
# file matching PATTERN exists, and checks the status; 2 when the run ended
# before the file was seen.
interrupt() {
  env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A > /dev/null 2> err &
  local pid=$!
  until compgen -G "$3" > /dev/null; do
    kill -0 $pid 2> /dev/null || break
  done
  kill -s "$1" $pid 2> /dev/null
  wait $pid 2> /dev/null
  local status=$?
  [ "$status" = 0 ] && return 2
  [ "$status" = "$2" ] || { say "$1: status $status, expected $2"; fail=1; }
  return 0
}
# No temporary file, and $1 is not there either.
nothing_left() {
  local temps
  temps=$(compgen -G '.A.BIN.*')
  [ -z "$temps" ] || { say "$2: temporary file left: $temps"; fail=1; }
  [ ! -e "$1" ] || { say "$2: $1 is left"; fail=1; }
}

# --- Pass 1 (the symbol file appears with the first label): an object file
# of an earlier run and an earlier image are not touched yet.
printf 'old object' > A.OBJ
printf 'old image' > A.BIN
interrupt INT 130 keldsym.sym
[ "$(cat A.OBJ)" = 'old object' ] || { say "INT: the earlier object file was changed"; fail=1; }
[ "$(cat A.BIN)" = 'old image' ] || { say "INT: the earlier image was changed"; fail=1; }
nothing_left none INT

# --- Pass 2 (the object file is being written): it is removed.
rm -f A.OBJ
interrupt TERM 143 A.OBJ
nothing_left A.OBJ TERM
[ "$(cat A.BIN)" = 'old image' ] || { say "TERM: the earlier image was changed"; fail=1; }

# --- The image (its temporary file exists): the temporary file and the
# object file are removed, the earlier image stays whole. A run that ends
# before the poll sees the file is tried again.
for ((try = 0; try < 5; try++)); do
  printf 'old image' > A.BIN
  interrupt HUP 129 '.A.BIN.*' && break
done
if [ $try = 5 ]; then
  say "HUP: no run was caught while writing its image"; fail=1
else
  nothing_left A.OBJ HUP
  [ "$(cat A.BIN)" = 'old image' ] || { say "HUP: the earlier image was changed"; fail=1; }
fi

# --- A signal ignored from the start (nohup) stays ignored: the run ends
# normally with the whole image.
rm -f A.BIN
(trap '' HUP; exec env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" A > /dev/null 2> err) &
pid=$!
until [ -e A.OBJ ] || ! kill -0 $pid 2> /dev/null; do :; done
kill -s HUP $pid 2> /dev/null
wait $pid 2> /dev/null
status=$?
[ "$status" = 0 ] || { say "ignored HUP: status $status, expected 0"; fail=1; }
size=$(stat -c %s A.BIN 2> /dev/null || echo none)
[ "$size" = 64100000 ] || { say "ignored HUP: image of $size bytes, expected 64100000"; fail=1; }
exit $fail
