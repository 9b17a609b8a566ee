#!/usr/bin/env bash
# Ctrl-Z while the preview shows its picture, in an interactive shell with
# job control (tmux): the program stops with the terminal given back as the
# shell needs it, the shell's prompt on the normal screen; after `fg` the
# alternate screen and the picture come back, and one key, without Enter,
# ends the preview as it would have before the stop. Before, the stopped
# program left the terminal on the alternate screen (the prompt landed on
# it), and after `fg` the key wait was in line mode and needed Enter.
#
# The second case is the program run from a script: the shell sees the
# script stop and takes the terminal back before the program's own stop has
# given it back. The program then restores the terminal from the background
# and stops; after `fg` the picture comes back as before. Before, its
# restoring of the terminal's modes from the background stopped it half-way
# (on the alternate screen), and after `fg` it stopped again for good. An
# ending signal in that place ends the program with the terminal restored.
#
# usage: pcx_preview_stop.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
source "$(dirname "$0")/tmux.bash"
cp "$srcdir/examples/DEMO.PCX" "$work/"

session=stop
alternate() { t display -p -t "$session" '#{alternate_on}'; }
# The process whose parent is $1 (the scripts here start one at a time).
child_of() { local pid; pid=$(ps -o pid= --ppid "$1" | head -1); [ -n "$pid" ] && echo $pid; }
# Waits up to 10 s for process $1 to be stopped.
wait_stopped() {
  local line rest
  for _ in $(seq 100); do
    read -r line < "/proc/$1/stat" 2>/dev/null || return 1
    rest=${line##*) }
    [ "${rest%% *}" = T ] && return 0
    sleep 0.1
  done
  return 1
}

t new-session -d -s "$session" -x 100 -y 30 "env -i PATH=/usr/bin:/bin HOME='$work' TERM=screen LC_ALL=C.UTF-8 PS1='shell> ' bash --norc --noprofile -i" \
  || { echo "skip: tmux cannot start a session here"; exit 77; }
wait_for '^shell>' || { echo "skip: no interactive shell in tmux: $(pane)"; exit 77; }
shell_pid=$(t display -p -t "$session" '#{pane_pid}')

# The checks after `fg`: the picture again, and one key ends the preview
# with status 0 (`fg` hands on the job's status).
go_on() {
  t send-keys -t "$session" 'fg; echo "status=$?"' Enter
  wait_for "$full$full$full$full$full$full" || say "$1 fg: the picture was not drawn again: $(pane)"
  [ "$(alternate)" = 1 ] || say "$1 fg: the picture is not on the alternate screen"
  t send-keys -t "$session" q
  wait_for '^status=' || say "$1 fg: one key did not end the preview: $(pane)"
  local after
  after=$(pane)
  printf '%s\n' "$after" | grep -q '^status=0' || say "$1 fg: the run did not end with status 0: $after"
  [ "$(alternate)" = 0 ] || say "$1 fg: the terminal stayed on the alternate screen"
}
show_picture() {
  t send-keys -t "$session" "$1" Enter
  wait_for 'Press a key to display \(320\*200\)' || say "no prompt: $(pane)"
  t send-keys -t "$session" x
  wait_for "$full$full$full$full$full$full" || say "the picture did not appear"
}

# --- Ctrl-Z: the shell's prompt on the normal screen, no picture. The
# program is the shell's job itself, so the shell reports it stopped only
# once its own handling of Ctrl-Z is over.
show_picture "cd '$work' && clear && '$bindir/pcxconv' DEMO.PCX DEMO.PW c d"
t send-keys -t "$session" C-z
wait_for 'Stopped' || say "Ctrl-Z: the program did not stop: $(pane)"
sleep 0.2
[ "$(alternate)" = 0 ] || say "Ctrl-Z: the terminal is still on the alternate screen"
stopped=$(pane)
printf '%s\n' "$stopped" | grep -q 'Press a key to display' || say "Ctrl-Z: the normal screen did not come back: $stopped"
printf '%s\n' "$stopped" | LC_ALL=C grep -q "$braille" && say "Ctrl-Z: the picture is on the shell's screen"
printf '%s\n' "$stopped" | grep -v '^$' | tail -1 | grep -q '^shell>' || say "Ctrl-Z: the shell's prompt is not the last line: $stopped"
go_on "Ctrl-Z:"

# The picture shown by a program that runs from a script, and the script
# stopped: the shell reports the job stopped and has the terminal, while
# the program waits for its key. Sets $program_pid.
printf '%s\n' "'$bindir/pcxconv' DEMO.PCX DEMO.PW c d" > "$work/run"
script_stopped() {
  t send-keys -t "$session" clear Enter
  show_picture "bash run"
  local script_pid
  script_pid=$(child_of "$shell_pid") || say "$1 no script running"
  program_pid=$(child_of "$script_pid") || say "$1 no program running"
  kill -STOP "$script_pid"
  wait_for 'Stopped' || say "$1 the shell did not see the script stop: $(pane)"
}

# --- The stop reaching the program after the shell took the terminal
# back: the script is stopped first, then the program is told to stop.
script_stopped "late stop:"
kill -TSTP "$program_pid"
wait_stopped "$program_pid" || say "late stop: the program did not stop"
sleep 0.2
[ "$(alternate)" = 0 ] || say "late stop: the terminal is still on the alternate screen"
go_on "late stop:"

# --- An ending signal in the same place (the shell has the terminal): the
# program restores the terminal and ends with 128 + 15. Before, it stopped
# in its clean-up, and stayed stopped.
script_stopped "late end:"
kill -TERM "$program_pid"
for _ in $(seq 100); do
  [ -e "/proc/$program_pid" ] && [ "$(ps -o stat= -p "$program_pid")" != Z ] || break
  sleep 0.1
done
ps -o stat= -p "$program_pid" | grep -q '^[^Z]' && say "late end: the program did not end"
[ "$(alternate)" = 0 ] || say "late end: the terminal is still on the alternate screen"
t send-keys -t "$session" 'fg; echo "status=$?"' Enter
wait_for '^status=143' || say "late end: the run did not end with status 143: $(pane)"

leftover=$(cd "$work" && ls -A | grep -v -x -e DEMO.PCX -e DEMO.PW -e run)
[ -z "$leftover" ] || say "files left: $leftover"

[ "$fail" = 0 ] && echo "pass: Ctrl-Z gave the shell its screen back, also when the stop came after the shell took the terminal; fg showed the picture again and one key ended the preview"
exit "$fail"
