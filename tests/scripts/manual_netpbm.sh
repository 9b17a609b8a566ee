#!/usr/bin/env bash
# The converter's manuals show how to make a picture with netpbm: the manual
# page's example (a netpbm command, then pcxconv on its file) and the command
# in pcxconv.md. Both are taken from the manuals as written and run on a
# 320x240 PBM picture: each must make PIC.PCX, and pcxconv must turn it into
# the 9600-byte pattern.
#
# usage: manual_netpbm.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
# pnmfile is in every netpbm; the manuals' command must be there beside it.
if ! command -v pnmfile >/dev/null 2>&1; then
  echo "skip: netpbm is not installed (apt-get install netpbm)"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
say() { echo "FAIL: $*" >&2; fail=1; }

# A picture of vertical bars: 40 bytes a row, 240 rows.
{ printf 'P4\n320 240\n'; for _ in $(seq 240); do printf '\xf0%.0s' $(seq 40); done; } > pic.pbm

# run_manual WHERE COMMAND...: runs the commands (one a line) as the manual writes them.
run_manual() {
  local where=$1 cmds=$2 cmd
  [ -n "$cmds" ] || { say "$where: no netpbm command found"; return; }
  rm -f PIC.PCX PIC.BIN
  while IFS= read -r cmd; do
    [ -n "$cmd" ] || continue
    cmd=${cmd/#pcxconv /$bindir/pcxconv }
    bash -c "$cmd" > out.txt 2> err.txt < /dev/null || say "$where: '$cmd' fails: $(head -3 err.txt)"
  done <<< "$cmds"
  [ -s PIC.PCX ] || say "$where: no PIC.PCX made"
}

# The manual page: the commands after "made with netpbm", with roff's \- read as -.
page_cmds=$(sed -n '/made with netpbm/,/^\.EE/p' "$srcdir/man/pcxconv.1" | sed -n 's/^\$ //p' | sed 's/\\-/-/g')
run_manual "man/pcxconv.1" "$page_cmds"
if [ -f PIC.BIN ]; then
  [ "$(wc -c < PIC.BIN)" = 9600 ] || say "man/pcxconv.1: PIC.BIN is $(wc -c < PIC.BIN) bytes, not 9600"
else
  say "man/pcxconv.1: the example made no PIC.BIN"
fi

# pcxconv.md: the netpbm command in its section on image tools.
md_cmd=$(sed -n '/^## Pictures from image tools/,/^## /p' "$srcdir/docs/pcxconv.md" | tr '\n' ' ' \
  | grep -o 'netpbm writes a suitable file with `[^`]*`' | sed 's/.*`\(.*\)`/\1/')
run_manual "docs/pcxconv.md" "$md_cmd"
if [ -s PIC.PCX ]; then
  "$bindir/pcxconv" PIC.PCX PIC.BIN > /dev/null 2>&1 < /dev/null || say "docs/pcxconv.md: pcxconv refuses the file"
fi

[ "$fail" = 0 ] && echo "pass: the manuals' netpbm commands ($(echo "$page_cmds" | head -1); $md_cmd) make a picture that converts"
exit "$fail"
