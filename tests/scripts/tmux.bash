# Shared start of the scripted tests that run a program in a terminal: sourced
# as `source "$(dirname "$0")/tmux.bash"`. Without tmux the test is skipped
# (exit 77). It leaves a scratch directory in $work and `t`, which runs tmux
# on a server of this test's own; the server, its socket file and $work are
# removed at exit.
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
