#!/usr/bin/env bash
# tools/demo.sh run again: an unchanged demo/ is made afresh; a demo/ that
# the user changed is left as it is, the run says so on the standard error
# stream and runs in demo-2/, which a later run refreshes while it is
# unchanged. The demo runs on a copy of tools/ and examples/ with the built
# programs in its build/ and a cmake that does nothing.
#
# usage: demo_rerun.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
srcdir=$(cd "$2" && pwd)
for c in cksum find sort; do command -v "$c" > /dev/null || { say "no $c"; exit 77; }; done
# The build dependencies that tools/demo.sh checks before it builds.
(cd "$srcdir" && source tools/deps.sh && [ -z "$(keld_missing KELD_BUILD_PACKAGES)" ]) || { say "build dependencies missing"; exit 77; }

mkdir -p tree/build bin
cp -R "$srcdir/tools" "$srcdir/examples" tree/
cp "$keld" "$pcxconv" tree/build/
printf '#!/bin/sh\nexit 0\n' > bin/cmake && chmod +x bin/cmake

# demo NAME: runs the demo; its status in $status, the lines of its own on
# stderr (beside the programs' banners and summaries) in err.
demo() {
  (cd tree && PATH="$work/bin:$PATH" bash tools/demo.sh > ../out 2> ../allerr < /dev/null)
  status=$?
  [ "$status" = 0 ] || { say "$1: status $status: $(cat allerr)"; fail=1; }
  grep '^demo.sh:' allerr > err
}
# The demo's outputs are in folder $1.
made() { [ -s "tree/$1/DEMO.BIN" ] && [ -s "tree/$1/DEMO.LST" ] && [ -s "tree/$1/DEMO.PAT" ]; }

demo "first run"
made demo || { say "first run: no outputs in demo/"; fail=1; }
[ -s err ] && { say "first run: stderr: $(cat err)"; fail=1; }
demo "second run, nothing changed"
[ -e tree/demo-2 ] && { say "second run: demo-2/ made although demo/ was unchanged"; fail=1; }
[ -s err ] && { say "second run: stderr: $(cat err)"; fail=1; }
made demo || { say "second run: no outputs in demo/"; fail=1; }

# The user edits the source and assembles it, as the README's tour does.
printf '; my change\n' >> tree/demo/DEMO.ASM
cp tree/demo/DEMO.ASM mine
demo "third run, demo/ changed"
cmp -s tree/demo/DEMO.ASM mine || { say "third run: the changed DEMO.ASM is gone"; fail=1; }
printf '%s\n' 'demo.sh: demo/ holds changes of yours and is left as it is' 'demo.sh: this demo runs in demo-2/' > want
check err want "third run: stderr"
made demo-2 || { say "third run: no outputs in demo-2/"; fail=1; }
cmp -s tree/demo-2/DEMO.ASM tree/examples/DEMO.ASM || { say "third run: demo-2/DEMO.ASM is no fresh copy"; fail=1; }

demo "fourth run"
cmp -s tree/demo/DEMO.ASM mine || { say "fourth run: the changed DEMO.ASM is gone"; fail=1; }
check err want "fourth run: stderr"
[ -e tree/demo-3 ] && { say "fourth run: demo-3/ made although demo-2/ was unchanged"; fail=1; }

# A file deleted from demo-2/ is a change too.
rm tree/demo-2/DEMO.PAT
demo "fifth run, a file deleted"
printf '%s\n' 'demo.sh: demo/ holds changes of yours and is left as it is' \
  'demo.sh: demo-2/ holds changes of yours and is left as it is' 'demo.sh: this demo runs in demo-3/' > want
check err want "fifth run: stderr"
[ -e tree/demo-2/DEMO.PAT ] && { say "fifth run: demo-2/ was refreshed"; fail=1; }
made demo-3 || { say "fifth run: no outputs in demo-3/"; fail=1; }

[ "$fail" = 0 ] && echo "pass: an unchanged demo folder is refreshed, a changed one is left alone and named"
exit "$fail"
