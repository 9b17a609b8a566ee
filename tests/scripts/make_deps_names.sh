#!/usr/bin/env bash
# The --deps rule read by make itself, for names that mean something to
# make: a drive prefix (C:\INC\X.INC, a directory C: to the platform layer),
# wildcard characters ('[', ']', '*', '?', with files that a glob of them
# would find), '%' (a pattern rule in a target), '#', '$', '=', a leading
# '~' and a blank, and an image name with a '%' and wildcard characters
# (kept as they are in a target with a '%'). The rule is checked byte for byte; then make must find
# the image up to date, out of date after any one of the inputs is touched,
# up to date again once it has rebuilt it, and still up to date after a
# file is touched that only a glob of one of the names would find.
#
# usage: make_deps_names.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
command -v make > /dev/null || { echo "make not found: skipped"; exit 77; }

keld_logged

printf 'NOP 00 01 00 \n' > INTER.PRO
mkdir -p C:/inc 'my inc'
# The include names as the source writes them, and the files they find.
includes=('C:\INC\X.INC' 'a[1].inc' '50%.inc' 'a*b.inc' 'a?b.inc' 'h#.inc' 'd$x.inc' 'a=b.inc' '~x.inc' 'sp.inc')
files=('C:/inc/X.INC' 'a[1].inc' '50%.inc' 'a*b.inc' 'a?b.inc' 'h#.inc' 'd$x.inc' 'a=b.inc' '~x.inc' 'my inc/sp.inc')
for f in "${files[@]}"; do printf ' NOP\n END\n' > "$f"; done
# Files that the names would find as globs.
decoys=('a1.inc' 'axb.inc')
for f in "${decoys[@]}"; do printf ' NOP\n END\n' > "$f"; done
{ for i in "${includes[@]}"; do printf ' INCLUDE %s\n' "$i"; done; printf ' END\n'; } > 'P%[1].ASM'
# (make takes no name with a '%' for its default goal, escaped or not.)
cat > Makefile <<'EOF2'
all: P%\[1\].BIN
%.BIN: %.ASM
	./keld-logged --quiet --include-dir='my inc' --deps=img.d '$<'
-include img.d
EOF2

"$keld" --quiet --include-dir='my inc' --deps=img.d 'P%[1].ASM' > out 2>&1
status=$?
[ "$status" = 0 ] || { say "keld: status $status"; cat out >&2; fail=1; }
{
  printf '%s' 'P\%[1].BIN: INTER.PRO P%\[1\].ASM C\:/inc/X.INC a\[1\].inc 50%.inc a\*b.inc a\?b.inc'
  printf '%s\n' ' h\#.inc d$$x.inc a$(if ,,=)b.inc ./~x.inc my\ inc/sp.inc'
  for t in 'INTER.PRO' 'P\%[1].ASM' 'C\:/inc/X.INC' 'a\[1\].inc' '50\%.inc' 'a\*b.inc' 'a\?b.inc' \
      'h\#.inc' 'd$$x.inc' 'a$(if ,,=)b.inc' './~x.inc' 'my\ inc/sp.inc'; do
    printf '%s:\n' "$t"
  done
} > want
check img.d want "the rule"

# Every input older than the image.
old_inputs() { touch -d '2000-01-01' INTER.PRO 'P%[1].ASM' "${files[@]}" "${decoys[@]}"; }
old_inputs
# make -q: $1 the status expected, $2 what was done.
question() {
  make -q > make.log 2>&1
  local got=$?
  [ "$got" = "$1" ] || { say "make -q after $2: status $got, expected $1"; cat make.log >&2; fail=1; }
}
question 0 "the run"
for f in INTER.PRO 'P%[1].ASM' "${files[@]}"; do
  touch "$f"
  question 1 "touching $f"
  rm -f built.log
  make > make.log 2>&1 || { say "make after touching $f: failed"; cat make.log >&2; fail=1; }
  [ "$(cat built.log 2>/dev/null)" = 'P%[1].ASM' ] || { say "make after touching $f: did not rebuild"; fail=1; }
  question 0 "make after touching $f"
done
for f in "${decoys[@]}"; do
  touch "$f"
  question 0 "touching $f, which no name of the rule names"
done
exit $fail
