#!/usr/bin/env bash
# keld run in a terminal (tmux), as a user sees it:
#  (a) the progress line left on the screen is the one a pipe ends with: the
#      last line of pass 2, with the source file's name (the terminal's
#      redraws are limited in rate, so the last one is drawn at the end);
#  (b) "! No error detected" ends its line on a terminal, so what comes next
#      (here the shell's echo, normally its prompt) starts on a line of its own;
#  (c) with only the standard error stream sent to a file, that file holds the
#      bytes of every run that writes no terminal: the message without a line end.
#
# usage: terminal_run.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
source "$(dirname "$0")/tmux.bash"

fail=0
say() { echo "FAIL: $*" >&2; fail=1; }
# The screen of session $1, without the blanks at the ends of its lines.
pane() { t capture-pane -p -t "$1" | sed 's/ *$//'; }
# Waits up to 10 s for file $1 to be written.
wait_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

cd "$work" || exit 1
printf 'NOP 00 01 00 ;\n' > INTER.PRO
# A few lines, so that the terminal's rate limit holds back the last redraws.
printf '\tNOP\n\tNOP\n\tNOP\n\tNOP\n\tEND\n' > prog.asm
want_progress='compiling     PROG.ASM, Pass:2 line:    5'

# What a pipe ends with: the last carriage-return-ended line of the output.
"$bindir/keld" prog > pipe.out 2> /dev/null || say "keld prog into a pipe: status $?"
pipe_last=$(tr '\r' '\n' < pipe.out | grep '^compiling' | tail -1 | sed 's/ *$//')
[ "$pipe_last" = "$want_progress" ] || say "a pipe's last progress line: '$pipe_last'"
rm -f PROG.BIN keldsym.sym

# (a), (b): both streams on the terminal.
t new-session -d -s both -x 100 -y 20 \
  "cd '$work' && '$bindir/keld' prog; echo \"after:\$?\"; echo x > both.done; sleep 600" \
  || { echo "skip: tmux cannot start a session here"; exit 77; }
if ! wait_file "$work/both.done"; then
  say "keld on a terminal did not end: $(pane both)"
else
  sleep 0.2
  screen=$(pane both)
  shown=$(printf '%s\n' "$screen" | grep '^compiling' | tail -1)
  [ "$shown" = "$want_progress" ] || say "(a) the progress line left on the terminal: '$shown', not '$want_progress'"
  printf '%s\n' "$screen" | grep -A1 -x '! No error detected' | tail -1 | grep -qx 'after:0' \
    || say "(b) '! No error detected' is not a line of its own followed by the next output:
$screen"
fi
rm -f PROG.BIN keldsym.sym

# (c): the standard output on the terminal, the standard error stream to a file.
t new-session -d -s errfile -x 100 -y 20 \
  "cd '$work' && '$bindir/keld' prog 2> err.txt; echo \$? > errfile.done; sleep 600"
if ! wait_file "$work/errfile.done"; then
  say "keld with its errors to a file did not end: $(pane errfile)"
else
  [ "$(cat errfile.done)" = 0 ] || say "(c) status $(cat errfile.done)"
  printf '\nkeld Virtual Assembler, Version 1.03b\n\n! No error detected' > want.err
  cmp -s want.err err.txt || say "(c) the standard error stream in a file: $(od -c err.txt | tail -3)"
fi

[ "$fail" = 0 ] && echo "pass: the terminal shows '$want_progress' and '! No error detected' on lines of their own; a file gets the bytes unchanged"
exit "$fail"
