# Shared start of the scripted hostile-input and output-failure tests:
# sourced as `source "$(dirname "$0")/common.bash" "$@"` with BINDIR as $1.
# It leaves the test in a fresh scratch directory (removed at exit), with
# $keld and $pcxconv the programs under test and these helpers.
set -u
keld=$(cd "$1" && pwd)/keld
pcxconv=$(cd "$1" && pwd)/pcxconv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
banner=$'\nkeld Virtual Assembler, Version 1.03b\n'

say() { printf '%s\n' "$*" >&2; }
# $2 copies of the character $1.
rep() { printf "%*s" "$2" "" | tr " " "$1"; }
# $2 copies of the text $1.
hexrep() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
# The progress line of line $3 of pass $2 for the source $1.
progress() { printf 'compiling %12.12s, Pass:%1d line:%5d%30s\r' "$1" "$2" "$3" ''; }
# The bytes written as hex pairs in $1 (blanks and line feeds between them).
hexfile() { printf '%b' "$(printf '%s' "$1" | tr -d ' \n' | sed 's/../\\x&/g')"; }
# The bytes of the .hex file $1 of an end-to-end case ('#' starts a comment).
hexfixture() { hexfile "$(sed 's/#.*//' "$1")"; }
# Checks file $1 against the expected bytes in file $2; $3 names the check.
check() {
  if ! cmp -s "$2" "$1"; then
    say "$3: $1 differs from what is expected"
    cmp "$2" "$1" | head -3 >&2
    fail=1
  fi
}
# The script ./keld-logged: keld, noting the sources of each run (its
# arguments that are no options) in built.log, for tests that run it from make.
keld_logged() {
  cat > keld-logged <<EOF2
#!/bin/sh
for a; do case \$a in -*) ;; *) echo "\$a" >> built.log ;; esac; done
exec "$keld" "\$@"
EOF2
  chmod +x keld-logged
}
