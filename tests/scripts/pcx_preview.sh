#!/usr/bin/env bash
# The preview as a user sees it in a terminal (tmux): after the prompt and a
# first key (an arrow key, whose escape sequence counts as one key) the demo
# picture is drawn in braille characters on the alternate screen; a second
# key returns to the normal screen with the terminal's modes restored, and
# the run ends with status 0. Then Ctrl-C while the picture is shown: the
# terminal is restored all the same, the run ends with status 130, and the
# file written before the preview stays, with no temporary file beside it.
#
# usage: pcx_preview.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
source "$(dirname "$0")/tmux.bash"
cp "$srcdir/examples/DEMO.PCX" "$work/"

session=preview

t new-session -d -s preview -x 100 -y 30 \
  "cd '$work' && LC_ALL=C.UTF-8 '$bindir/pcxconv' DEMO.PCX DEMO.PW c d; echo \$? > status; stty -a > modes; sleep 600" \
  || { echo "skip: tmux cannot start a session here"; exit 77; }

wait_for 'Press a key to display \(320\*200\)' || say "no prompt: $(pane)"
pane | grep -q 'Verified !' || say "no Verified line before the prompt"

t send-keys -t preview Up
wait_for "$full$full$full$full$full$full" || say "the picture did not appear"
sleep 0.5
shot=$(pane)
lines=$(printf '%s\n' "$shot" | LC_ALL=C grep -c "$braille")
[ "$lines" -ge 25 ] || say "only $lines lines of the picture on a 30-line terminal"
printf '%s\n' "$shot" | grep -q 'Press a key' && say "the picture is not on a screen of its own"
# The frame: the top line is braille from the first column to the last of
# the picture (96 columns on this terminal: 30 lines of 4 dots keep 192 of
# the 320 pixels across).
first=$(printf '%s\n' "$shot" | head -1)
across=$(printf '%s' "$first" | LC_ALL=C grep -o "$braille" | wc -l)
[ "$across" = 96 ] && [ "$(printf '%s' "$first" | LC_ALL=C wc -c)" = $((3 * 96)) ] || say "no frame at the top ($across characters): $first"
[ -f "$work/status" ] && say "the program ended after one key (the arrow key's sequence was taken as two keys)"

t send-keys -t preview q
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
if [ ! -s "$work/status" ]; then
  say "the program did not end after the second key"
else
  [ "$(cat "$work/status")" = 0 ] || say "status $(cat "$work/status")"
  grep -Eq '(^| )icanon' "$work/modes" && grep -Eq '(^| )echo( |$)' "$work/modes" \
    || say "terminal modes not restored: $(grep -o -- '-\?icanon\|-\?echo ' "$work/modes" | tr '\n' ' ')"
  after=$(pane)
  printf '%s\n' "$after" | grep -q 'Press a key to display' || say "the normal screen did not come back: $after"
  printf '%s\n' "$after" | LC_ALL=C grep -q "$braille" && say "the picture is still on the screen"
fi

# --- Ctrl-C while the picture is shown. The shell of the session traps
# SIGINT (its child gets the default action) so that it lives on to record
# the status and the terminal's modes.
session=interrupt
mkdir "$work/int" && cp "$srcdir/examples/DEMO.PCX" "$work/int/"
t new-session -d -s interrupt -x 100 -y 30 \
  "bash -c 'trap : INT; cd \"$work/int\" && LC_ALL=C.UTF-8 \"$bindir/pcxconv\" DEMO.PCX DEMO.PW c d; echo \$? > status; stty -a > modes; sleep 600'" \
  || { say "tmux cannot start the second session"; }
wait_for 'Press a key to display \(320\*200\)' || say "Ctrl-C: no prompt: $(pane)"
t send-keys -t interrupt Up
wait_for "$full$full$full$full$full$full" || say "Ctrl-C: the picture did not appear"
t send-keys -t interrupt C-c
for _ in $(seq 100); do [ -s "$work/int/modes" ] && break; sleep 0.1; done
if [ ! -s "$work/int/modes" ]; then
  say "Ctrl-C: the run did not end"
else
  [ "$(cat "$work/int/status")" = 130 ] || say "Ctrl-C: status $(cat "$work/int/status"), expected 130"
  grep -Eq '(^| )icanon' "$work/int/modes" && grep -Eq '(^| )echo( |$)' "$work/int/modes" \
    || say "Ctrl-C: terminal modes not restored"
  after=$(pane)
  printf '%s\n' "$after" | grep -q 'Press a key to display' || say "Ctrl-C: the normal screen did not come back: $after"
  printf '%s\n' "$after" | LC_ALL=C grep -q "$braille" && say "Ctrl-C: the picture is still on the screen"
  cmp -s "$work/int/DEMO.PW" "$work/DEMO.PW" || say "Ctrl-C: the packed file differs from the first run's"
  leftover=$(cd "$work/int" && ls -A | grep -v -x -e DEMO.PCX -e DEMO.PW -e status -e modes)
  [ -z "$leftover" ] || say "Ctrl-C: files left: $leftover"
fi

if [ "$fail" = 0 ]; then
  echo "pass: picture shown in $lines lines, returned after two keys; Ctrl-C restored the terminal with status 130"
  printf '%s\n' "$shot"
fi
exit "$fail"
