#!/usr/bin/env bash
# pcxconv ended by SIGTERM, SIGINT, SIGHUP, SIGQUIT or SIGPIPE. The file it
# writes is under a temporary name until it is complete: a run ended at any
# moment leaves the file it was to replace whole (or its own whole output),
# never a truncated one, and no temporary file; its status is 128 + the
# signal. Many runs, each signalled after a delay of its own, spread the
# signal over every step of the run (written in place, about one run in
# twenty left a truncated file; SIGQUIT and SIGPIPE left the temporary file).
# Then the deterministic cases: a run waiting for the preview's key, with
# each signal.
#
# usage: pcx_interrupt.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
cases=$2/tests/e2e/pcxconv
cp "$cases/packed_black/in/BLACK.PCX" .
{ head -c 9280 /dev/zero | tr '\0' '\377'; head -c 320 /dev/zero | tr '\0' '\376'; } > raw.want
hexfixture "$cases/packed_black/expect/files/BLACK.PW.hex" > packed.want
# A shell script starts its background jobs with SIGINT ignored, which the
# program keeps ignored; env --default-signal gives them SIGINT as a program
# in the foreground has it.
# So does SIGQUIT, which ends the run as the others do (and would leave a
# core file), and so does SIGPIPE, as if the standard output were a pipe
# whose reader had gone.
signals=(TERM HUP PIPE)
start_run=()
if env --default-signal=INT,QUIT true 2> /dev/null; then
  signals=(TERM INT HUP QUIT PIPE)
  start_run=(env --default-signal=INT,QUIT)
fi
ulimit -c 0
declare -A number=([TERM]=15 [INT]=2 [HUP]=1 [QUIT]=3 [PIPE]=13)
# A FIFO held open by the script: reading it waits until a timeout, a delay
# without starting a process.
mkfifo pause || exit 77
exec 3<> pause
delay() { read -r -t "$1" -u 3 _; }
# Waits (with builtins only) until the job $1 runs pcxconv itself: a signal
# that came earlier would reach the shell forked for the job, which may still
# hold this script's exit trap, and would not test the program anyway.
started() {
  local n
  for ((n = 0; n < 200000; n++)); do
    [ /proc/$1/exe -ef "$pcxconv" ] && return 0
    kill -0 "$1" 2> /dev/null || return 1
  done
  return 1
}

# One run's time, to spread the signals over it.
start=$(date +%s%N)
for _ in 1 2 3 4 5; do "$pcxconv" BLACK.PCX OUT c > /dev/null 2>&1; done
run_us=$((($(date +%s%N) - start) / 5000))

# $1: name of the check; $2: status; $3: signal; $4 $5: the files OUT may be.
check_run() {
  local what=$1 status=$2 sig=$3
  [ "$status" = 0 ] || [ "$status" = $((128 + number[$sig])) ] || { say "$what: status $status"; fail=1; }
  cmp -s OUT "$4" || cmp -s OUT "$5" || { say "$what: OUT is neither file whole ($(stat -c %s OUT 2>/dev/null || echo no) bytes)"; fail=1; }
  if compgen -G '.OUT.*' > /dev/null; then say "$what: temporary files left: $(echo .OUT.*)"; fail=1; rm -f .OUT.*; fi
}

# --- The conversion, packed, over the raw pattern of the picture.
runs=300 ended=0
for ((i = 0; i < runs && fail == 0; i++)); do
  sig=${signals[i % ${#signals[@]}]}
  cp raw.want OUT
  "${start_run[@]}" "$pcxconv" BLACK.PCX OUT c > /dev/null 2>&1 < /dev/null &
  pid=$!
  started "$pid" && delay "$(printf '0.%06d' $((run_us * (i % 50) / 40)))"
  kill -s "$sig" "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  status=$?
  [ "$status" != 0 ] && ended=$((ended + 1))
  check_run "conversion $i, SIG$sig" "$status" "$sig" raw.want packed.want
done

# --- The way back: a PCX picture over an older file.
"$pcxconv" --to-pcx packed.want pcx.want > /dev/null || { say "--to-pcx alone failed"; fail=1; }
for ((i = 0; i < runs / 5 && fail == 0; i++)); do
  sig=${signals[i % ${#signals[@]}]}
  cp raw.want OUT
  "${start_run[@]}" "$pcxconv" --to-pcx packed.want OUT > /dev/null 2>&1 < /dev/null &
  pid=$!
  started "$pid" && delay "$(printf '0.%06d' $((run_us * (i % 50) / 40)))"
  kill -s "$sig" "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  check_run "--to-pcx $i, SIG$sig" $? "$sig" raw.want pcx.want
done

# --- Waiting for the preview's key (standard input a FIFO that gives none):
# the file is written and stays; the signal ends the run with 128 + its number.
mkfifo keys || exit 77
for sig in "${signals[@]}"; do
  rm -f OUT
  exec 4<> keys
  "${start_run[@]}" "$pcxconv" BLACK.PCX OUT c d > stdout.txt 2> stderr.txt < keys &
  pid=$!
  for _ in $(seq 200); do grep -q 'Press a key' stdout.txt && break; delay 0.05; done
  grep -q 'Press a key' stdout.txt || { say "preview, SIG$sig: no prompt: $(cat stdout.txt stderr.txt)"; fail=1; }
  kill -s "$sig" "$pid"
  wait "$pid" 2> /dev/null
  status=$?
  exec 4>&-
  [ "$status" = $((128 + number[$sig])) ] || { say "preview, SIG$sig: status $status, expected $((128 + number[$sig]))"; fail=1; }
  check_run "preview, SIG$sig" "$status" "$sig" packed.want packed.want
done

[ "$fail" = 0 ] && echo "pass: $runs conversions and $((runs / 5)) pictures signalled at spread moments ($ended conversions ended by the signal; a run takes about $run_us us), and the preview's key wait"
exit $fail
