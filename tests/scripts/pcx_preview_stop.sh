#!/usr/bin/env bash
# Ctrl-Z while the preview shows its picture, in an interactive shell with
# job control (tmux): the program stops with the terminal given back as the
# shell needs it, the shell's prompt on the normal screen; after `fg` the
# alternate screen and the picture come back, and one key, without Enter,
# ends the preview as it would have before the stop. Before, the stopped
# program left the terminal on the alternate screen (the prompt landed on
# it), and after `fg` the key wait was in line mode and needed Enter.
#
# usage: pcx_preview_stop.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
source "$(dirname "$0")/tmux.bash"
cp "$srcdir/examples/DEMO.PCX" "$work/"

session=stop
alternate() { t display -p -t "$session" '#{alternate_on}'; }

t new-session -d -s "$session" -x 100 -y 30 "env -i PATH=/usr/bin:/bin HOME='$work' TERM=screen LC_ALL=C.UTF-8 PS1='shell> ' bash --norc --noprofile -i" \
  || { echo "skip: tmux cannot start a session here"; exit 77; }
wait_for '^shell>' || { echo "skip: no interactive shell in tmux: $(pane)"; exit 77; }
# One job of the shell: the run and the report of its status, both stopped
# by Ctrl-Z (a list typed at the prompt would go on to its next command).
printf '%s\n' "'$bindir/pcxconv' DEMO.PCX DEMO.PW c d" 'echo "status=$?"' > "$work/run"
t send-keys -t "$session" "cd '$work' && bash run" Enter
wait_for 'Press a key to display \(320\*200\)' || say "no prompt: $(pane)"
t send-keys -t "$session" x
wait_for "$full$full$full$full$full$full" || say "the picture did not appear"

# --- Ctrl-Z: the shell's prompt on the normal screen, no picture.
t send-keys -t "$session" C-z
wait_for 'Stopped' || say "Ctrl-Z: the program did not stop: $(pane)"
sleep 0.2
[ "$(alternate)" = 0 ] || say "Ctrl-Z: the terminal is still on the alternate screen"
stopped=$(pane)
printf '%s\n' "$stopped" | grep -q 'Press a key to display' || say "Ctrl-Z: the normal screen did not come back: $stopped"
printf '%s\n' "$stopped" | LC_ALL=C grep -q "$braille" && say "Ctrl-Z: the picture is on the shell's screen"
printf '%s\n' "$stopped" | grep -v '^$' | tail -1 | grep -q '^shell>' || say "Ctrl-Z: the shell's prompt is not the last line: $stopped"

# --- fg: the picture again, and one key ends the preview.
t send-keys -t "$session" fg Enter
wait_for "$full$full$full$full$full$full" || say "fg: the picture was not drawn again: $(pane)"
[ "$(alternate)" = 1 ] || say "fg: the picture is not on the alternate screen"
t send-keys -t "$session" q
wait_for '^status=' || say "fg: one key did not end the preview: $(pane)"
after=$(pane)
printf '%s\n' "$after" | grep -q '^status=0' || say "fg: the run did not end with status 0: $after"
[ "$(alternate)" = 0 ] || say "fg: the terminal stayed on the alternate screen"
leftover=$(cd "$work" && ls -A | grep -v -x -e DEMO.PCX -e DEMO.PW -e run)
[ -z "$leftover" ] || say "files left: $leftover"

[ "$fail" = 0 ] && echo "pass: Ctrl-Z gave the shell its screen back; fg showed the picture again and one key ended the preview"
exit "$fail"
