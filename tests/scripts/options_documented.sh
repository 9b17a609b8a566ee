#!/usr/bin/env bash
# Every option and command that a program's --help lists has its reference
# entry in the manual page (a .TP paragraph that starts with its name) and a
# row of its own in the option table of the manual (docs/keld.md,
# docs/pcxconv.md); pcxconv's conversion options C and D have their .TP
# paragraph and are named in the manual. The names are read from --help,
# so an option added to a program's rows is checked without editing this.
#
# usage: options_documented.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
src=$2

# The names that start the .TP paragraphs of manual page $1, one a line, as
# typed: "--deps" for ".BI \-\-deps= FILE", "C" for ".BR C \", \" Compress".
man_entries() {
  awk 'tp { line = $0; sub(/^\.[A-Z]+ /, "", line); gsub(/\\/, "", line); sub(/[ ="].*/, "", line); print line }
       { tp = ($0 == ".TP") }' "$1"
}

# Program $1, its manual page $2, its manual $3: every long name of --help.
check_program() {
  local prog=$1 page=$2 doc=$3 name found=0
  "$prog" --help > help 2> err || { say "${prog##*/} --help failed: $(cat err)"; fail=1; return; }
  man_entries "$page" > entries
  for name in $(sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' help); do
    found=$((found + 1))
    grep -qxF -- "$name" entries || { say "${page##*/} has no .TP entry for $name"; fail=1; }
    grep -qF -- "| \`$name" "$doc" || { say "${doc##*/} has no table row for $name"; fail=1; }
  done
  # --help and --version are rows of both programs: fewer names means the
  # help was not read.
  [ "$found" -ge 2 ] && grep -q '^  --help ' help && grep -q '^  --version ' help ||
    { say "${prog##*/} --help: its options were not found (only $found)"; fail=1; }
  cp help "${prog##*/}.help"
}

check_program "$keld" "$src/man/keld.1" "$src/docs/keld.md"
check_program "$pcxconv" "$src/man/pcxconv.1" "$src/docs/pcxconv.md"

# pcxconv's conversion options: "  C, Compress   ..." in its help.
man_entries "$src/man/pcxconv.1" > entries
letters=0
while read -r letter word; do
  letters=$((letters + 1))
  grep -qxF -- "$letter" entries || { say "pcxconv.1 has no .TP entry for $letter"; fail=1; }
  grep -qF -- "\`$word\`" "$src/docs/pcxconv.md" || { say "pcxconv.md does not name \`$word\`"; fail=1; }
done < <(sed -n 's/^  \([A-Z]\), \([A-Za-z]*\) .*/\1 \2/p' pcxconv.help)
[ "$letters" -ge 2 ] || { say "pcxconv --help: its conversion options were not found"; fail=1; }

[ "$fail" = 0 ] && echo "pass: the manual pages and manuals name every option and command of --help"
exit $fail
