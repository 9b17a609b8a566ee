#!/usr/bin/env bash
# The other signals that end a run: SIGPIPE (the standard output a pipe whose
# reader has gone, as in `keld BIG | head -1`) and SIGQUIT (Ctrl-\) clean up
# as SIGTERM does, ending the run with status 128 + the signal and leaving
# neither the object file that pass 2 is writing nor a temporary file; a file
# size limit (ulimit -f) makes a write fail, and the run reports it as any
# failed write, with its message and status, instead of being ended by
# SIGXFSZ with its files half-written. Before, all three ended the programs
# with no clean-up: keld left its object file or the image under its
# temporary name, pcxconv its temporary output file.
#
# usage: ending_signals.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
# Background jobs of a shell without job control ignore SIGQUIT; SIGQUIT's
# default action would leave a core file.
set -m
ulimit -c 0
cases=$2/tests/e2e/pcxconv
printf 'NOP 00 01 00 ;\n' > INTER.PRO
# 100,000 labelled lines (some 70 ms a pass), then 64 MB of zeros, which
# take some 30 ms to copy into the image.
{ awk 'BEGIN { for (i = 0; i < 100000; i++) printf "L%d:\tNOP\n", i }'; printf '\tDS 64000000\n\tEND\n'; } > A.ASM
# The program itself as the job (a shell function would put a shell between).
run_keld=(env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld")
# No temporary file of the image, and $1 is not there either.
nothing_left() {
  local temps
  temps=$(compgen -G '.A.BIN.*')
  [ -z "$temps" ] || { say "$2: temporary file left: $temps"; fail=1; rm -f .A.BIN.*; }
  [ ! -e "$1" ] || { say "$2: $1 is left"; fail=1; }
}
# Waits until a file matching $2 exists or the job $1 has ended.
await() { until compgen -G "$2" > /dev/null; do kill -0 "$1" 2> /dev/null || return 1; done; }
# $1: name of the check, $2: status, $3: the status expected.
expect_status() { [ "$2" = "$3" ] || { say "$1: status $2, expected $3"; fail=1; }; }

# --- keld, SIGPIPE: the standard output a pipe whose reader ends once pass 2
# has begun the object file. The program's next progress line meets the
# closed pipe.
mkfifo pipe || exit 77
for try in 1 2 3; do
  rm -f A.OBJ A.BIN
  "${run_keld[@]}" A > pipe 2> err &
  pid=$!
  cat pipe > /dev/null &
  reader=$!
  await $pid A.OBJ
  kill $reader
  wait $pid
  status=$?
  expect_status "SIGPIPE in pass 2" $status 141
  nothing_left A.OBJ "SIGPIPE in pass 2"
  [ ! -e A.BIN ] || { say "SIGPIPE in pass 2: an image was made"; fail=1; }
done
# The plain pipeline: the reader goes after one byte.
"${run_keld[@]}" A 2> err | head -c1 > /dev/null
status=${PIPESTATUS[0]}
expect_status "keld | head -c1" "$status" 141
nothing_left A.OBJ "keld | head -c1"

# --- keld, SIGQUIT in pass 2 (the object file is written) and while the
# image is made (its temporary file exists; a run that ends before the poll
# sees it is tried again).
rm -f A.OBJ
"${run_keld[@]}" A > /dev/null 2> err &
pid=$!
await $pid A.OBJ
kill -s QUIT $pid
wait $pid
expect_status "SIGQUIT in pass 2" $? 131
nothing_left A.OBJ "SIGQUIT in pass 2"
caught=0
for ((try = 0; try < 5 && !caught; try++)); do
  printf 'old image' > A.BIN
  "${run_keld[@]}" A > /dev/null 2> err &
  pid=$!
  await $pid '.A.BIN.*' || { wait $pid; continue; }
  kill -s QUIT $pid
  wait $pid
  status=$?
  [ "$status" = 0 ] && continue
  caught=1
  expect_status "SIGQUIT in the image" $status 131
  nothing_left A.OBJ "SIGQUIT in the image"
  [ "$(cat A.BIN)" = 'old image' ] || { say "SIGQUIT in the image: the earlier image was changed"; fail=1; }
done
[ $caught = 1 ] || { say "SIGQUIT: no run was caught while writing its image"; fail=1; }
rm -f A.ASM A.BIN A.OBJ

# --- keld under a file size limit of 50 KiB. The object file of 100,000
# bytes fails at the limit: every byte that cannot be written is reported on
# the listing stream (the standard output, here a pipe, which has no size
# limit), the run ends with "! Error(s) detected" and status 1 and no image;
# the object file stays, as after any error.
printf '\tNOP\n\tDS 100000\n\tEND\n' > B.ASM
(
  ulimit -f 50
  { "${run_keld[@]}" B 2> err; echo $? > status; } | tail -c 62 > out
)
expect_status "object past the size limit" "$(cat status)" 1
hexrep '\n\a! Write Error in Object File\n' 2 | xargs -0 printf '%b' > want
check out want "object past the size limit: the standard output's end"
printf '%s\a ! Error(s) detected\n' "$banner" > want
check err want "object past the size limit: standard error"
[ ! -e B.BIN ] || { say "object past the size limit: an image was made"; fail=1; }
compgen -G '.B.*' > /dev/null && { say "object past the size limit: temporary files left: $(echo .B.*)"; fail=1; }

# The listing of 30,000 lines (some 1.2 MB) past a limit of 512 KiB that the
# object file and the image are within: its message and status 1.
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "\tNOP\n"; printf "\tEND\n" }' > C.ASM
(
  ulimit -f 512
  "${run_keld[@]}" -L C > /dev/null 2> err
  echo $? > status
)
expect_status "listing past the size limit" "$(cat status)" 1
printf '%s! Write Error in Listing File C.LST\n\a ! Error(s) detected\n' "$banner" > want
check err want "listing past the size limit: standard error"
[ ! -e C.BIN ] || { say "listing past the size limit: an image was made"; fail=1; }
compgen -G '.C.*' > /dev/null && { say "listing past the size limit: temporary files left: $(echo .C.*)"; fail=1; }

# --- pcxconv under a file size limit of 1 KiB: the raw pattern (9600 bytes),
# and the way back's pictures of a pattern of many dots fail at
# the limit with the write failure's message and status 3, and leave no
# temporary file and no output file.
cp "$cases/packed_black/in/BLACK.PCX" .
hexfixture "$cases/packed_black/expect/files/BLACK.PW.hex" > BLACK.PW
# A raw pattern of many different dots, whose pictures are some kilobytes.
seq 100000 | head -c 9600 > DOTS.PAT
for args in "BLACK.PCX PAT" "--to-pcx DOTS.PAT PAT" "--to-png DOTS.PAT PAT"; do
  rm -f PAT
  (
    ulimit -f 1
    # shellcheck disable=SC2086
    "$pcxconv" $args > out 2> err
    echo $? > status
  )
  expect_status "pcxconv $args past the size limit" "$(cat status)" 3
  # (--to-pcx warns first of the pattern's lit last row)
  printf "pcxconv: can't write PAT: File too large\n" > want
  tail -n 1 err > last
  check last want "pcxconv $args past the size limit: standard error"
  [ ! -e PAT ] || { say "pcxconv $args past the size limit: PAT was made"; fail=1; }
  compgen -G '.PAT.*' > /dev/null && { say "pcxconv $args past the size limit: temporary files left"; fail=1; rm -f .PAT.*; }
done
# The packed file of BLACK.PCX is 121 bytes: within the limit, it is written
# and verified as before.
(ulimit -f 1; "$pcxconv" BLACK.PCX PAT c > out 2> err; echo $? > status)
expect_status "pcxconv packed within the size limit" "$(cat status)" 0
check PAT BLACK.PW "pcxconv packed within the size limit"

[ "$fail" = 0 ] && echo "pass: SIGPIPE and SIGQUIT clean up; a file size limit is a write failure"
exit $fail
