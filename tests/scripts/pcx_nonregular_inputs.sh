#!/usr/bin/env bash
# pcxconv given a FIFO, a device or a directory as its picture or as the
# pattern file of --to-pcx and --to-png: refused at once with one line that
# names the kind of file, status 2, and no output file. Before, a FIFO that
# nobody writes held the run in open() for ever, and a device or directory
# was opened and read (a device gave whatever it reads as).
#
# usage: pcx_nonregular_inputs.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
mkfifo fifo || exit 77
mkdir dir
ln -s /dev/zero zero
ln -s fifo link

# $1: the input's name, $2: its kind as the message names it.
for input in "fifo:a FIFO" "link:a FIFO" "dir:a directory" "zero:a character device" "/dev/null:a character device"; do
  name=${input%%:*} kind=${input#*:}
  for cmd in "" --to-pcx --to-png; do
    rm -f OUT
    # shellcheck disable=SC2086
    timeout 10 "$pcxconv" $cmd "$name" OUT > out 2> err < /dev/null
    status=$?
    what="pcxconv${cmd:+ $cmd} $name"
    if [ "$status" = 124 ]; then say "$what: no end within 10 seconds"; fail=1; continue; fi
    [ "$status" = 2 ] || { say "$what: status $status, expected 2"; fail=1; }
    printf "pcxconv: can't open %s: it is %s, not a regular file\n" "$name" "$kind" > want
    check err want "$what: standard error"
    [ ! -e OUT ] || { say "$what: OUT was written"; fail=1; }
  done
done

[ "$fail" = 0 ] && echo "pass: FIFOs, devices and directories refused as inputs without waiting"
exit $fail
