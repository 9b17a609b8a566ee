# Shared start of the scripted tests that run a program in a terminal: sourced
# as `source "$(dirname "$0")/tmux.bash"`. Without tmux the test is skipped
# (exit 77). It leaves a scratch directory in $work and `t`, which runs tmux
# on a server of this test's own; the server, its socket file and $work are
# removed at exit. `say` reports a failure and sets $fail; for the preview's
# tests, `pane` and `wait_for` work on the session named in $session, and
# $braille and $full match the picture's characters.
set -u
if ! command -v tmux >/dev/null 2>&1; then
  echo "skip: tmux is not installed (apt-get install tmux)"; exit 77
fi
work=$(mktemp -d)
sock="keld-test-$$"
t() { LC_ALL=C.UTF-8 tmux -u -L "$sock" -f /dev/null "$@"; }
# The server's socket file, removed with the server at the end.
socket_file() { t display -p '#{socket_path}' 2>/dev/null; }
trap 'sf=$(socket_file); t kill-server 2>/dev/null; [ -n "$sf" ] && rm -f "$sf"; rm -rf "$work"' EXIT
# Braille characters are matched as their UTF-8 bytes, by grep in the C locale.
braille=$'\xe2[\xa0-\xa3][\x80-\xbf]'
full=$'\xe2\xa3\xbf'  # U+28FF, all eight dots
# The screen of the session $session.
pane() { t capture-pane -p -t "$session"; }
# Waits up to 10 s for the pane to match the extended regex $1.
wait_for() {
  for _ in $(seq 100); do
    pane | LC_ALL=C grep -Eq "$1" && return 0
    sleep 0.1
  done
  return 1
}
fail=0
say() { echo "$*" >&2; fail=1; }
