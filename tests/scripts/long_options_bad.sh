#!/usr/bin/env bash
# Bad long options: an unknown one, one that needs a value and has none, one
# that takes no value and has one, an error format that does not exist. Each
# writes its one-line reason and the usage text on stderr, nothing on stdout,
# ends with status 7 and touches no file (keldsym.sym stays, no object file).
# The first of --help, --version and a bad option decides.
#
# usage: long_options_bad.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

usage=$'Usage: KELD [-C] [-L] [object] source...\r\n-C => case sensitive\r\n-L => list\r\n'
printf ' DB 1\n END\n' > A.ASM

# Arguments (split at blanks) | the first line on stderr
while IFS='|' read -r args reason; do
  printf 'stale' > keldsym.sym
  read -r -a argv <<< "$args"
  "$keld" "${argv[@]}" > out 2> err
  status=$?
  [ "$status" = 7 ] || { say "$args: status $status, expected 7"; fail=1; }
  [ -s out ] && { say "$args: something on stdout"; fail=1; }
  printf '%s\n%s' "$reason" "$usage" > want
  check err want "$args: stderr"
  [ "$(cat keldsym.sym)" = stale ] || { say "$args: keldsym.sym touched"; fail=1; }
  [ -e A.OBJ ] && { say "$args: an object file was written"; fail=1; rm -f A.OBJ; }
done <<'CASES'
--nosuch A|keld: unknown option --nosuch
A --nosuch=1|keld: unknown option --nosuch
--|keld: unknown option --
--HELP|keld: unknown option --HELP
--quiet A --nosuch --help|keld: unknown option --nosuch
--deps A|keld: option --deps needs a value
--deps= A|keld: option --deps needs a value
--symbols A|keld: option --symbols needs a value
--profile A|keld: option --profile needs a value
--include-dir A|keld: option --include-dir needs a value
--error-format A|keld: option --error-format needs a value
--quiet=yes A|keld: option --quiet takes no value
--help=|keld: option --help takes no value
--version=1|keld: option --version takes no value
--check-profile=x|keld: option --check-profile takes no value
--error-format=msvc A|keld: unknown error format msvc
--error-format=GNU A|keld: unknown error format GNU
CASES

# The first of --help, --version and a bad option decides.
"$keld" --help --nosuch > out 2> err
[ $? = 0 ] && head -1 out | grep -q '^Usage: keld ' && [ ! -s err ] || { say "--help --nosuch: not the help"; fail=1; }
"$keld" --version --help > out 2> err
[ $? = 0 ] && [ "$(cat out)" = "keld 1.03b" ] || { say "--version --help: not the version"; fail=1; }
exit $fail
