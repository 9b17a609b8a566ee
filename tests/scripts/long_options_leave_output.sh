#!/usr/bin/env bash
# Long options leave the classic command line alone: every end-to-end case
# of keld, run again with --include-dir=/nonexistent added (before all its
# arguments and after them), gives the same bytes on stdout and stderr, the
# same files and the same status as its expectations say. The directory
# does not exist, so the option cannot change what any case reads.
#
# usage: long_options_leave_output.sh BINDIR SRCDIR
bindir=$(cd "$1" && pwd)
e2e=$(cd "$2/tests/e2e" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
cases=0
for args in "$e2e"/*/*/args; do
  dir=${args%/args}
  [ -f "$dir/prog" ] && [ "$(tr -d ' \n' < "$dir/prog")" != keld ] && continue
  for where in before after; do
    copy="$work/case"
    rm -rf "$copy" && cp -R "$dir" "$copy"
    if [ $where = before ]; then
      { printf -- '--include-dir=/nonexistent '; cat "$dir/args"; } > "$copy/args"
    else
      { tr -d '\n' < "$dir/args"; printf ' --include-dir=/nonexistent\n'; } > "$copy/args"
    fi
    if ! bash "$e2e/run_case.sh" "$bindir" "$copy" > log 2>&1; then
      say "${dir#"$e2e/"} with the option $where its arguments:"; head -20 log >&2; fail=1
    fi
    ((cases++))
  done
done
[ $cases -gt 0 ] || { say "no case found under $e2e"; fail=1; }
exit $fail
