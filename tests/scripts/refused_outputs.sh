#!/usr/bin/env bash
# Outputs that name an input or another output: a run whose object file,
# image, listing, keldsym.sym, --deps or --symbols file is one of its
# sources, its profile, an include or binary-include file, or another of
# its outputs (under another case, through a symbolic or a hard link) is
# refused with "keld: OUTPUT is INPUT" on standard error and status 7. The
# refusals of the command line's files come before anything is written:
# every file stays byte for byte as it was, keldsym.sym included, and no
# object file or image appears. An include or binary-include file is known
# only when pass 1 opens it; then keldsym.sym has been removed, but no
# object file or image exists yet, and the include is untouched.
# Before, --symbols=demo.obj gave a garbage image with status 0, --deps
# replaced the image, a source, an include or the profile, and an object
# file or listing linked to the source emptied the source.
#
# usage: refused_outputs.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"

# The files of every case: a profile, a source, an include and a binary
# include, an old image and a symbol file of an earlier run.
fresh() {
  rm -rf ./* && mkdir -p d && cd d || exit 1
  printf 'NOP 00 01 00 ;\n' > INTER.PRO
  printf 'NOP 00 01 00 ;\n' > my.pro
  printf '\tNOP\n\tDB 1,2\n\tEND\n' > DEMO.ASM
  printf '\tINCLUDE inc.asm\n\tEND\n' > I.ASM
  printf '\tNOP\n\tEND\n' > INC.ASM
  printf '\tBINCLUDE x.bin\n\tEND\n' > B.ASM
  printf 'abc' > X.BIN
  printf '\tBINCLUDE old.bin\n\tEND\n' > OLD.ASM
  printf 'an image of an earlier run' > OLD.BIN
  printf 'old image' > DEMO.BIN
  printf 'a symbol file of an earlier run' > keldsym.sym
}
# Every name with its kind, link count, link target and bytes.
snapshot() {
  find . -printf '%y %n %p -> %l\n' | sort
  find . -type f -print0 | sort -z | xargs -0 md5sum
}

# name | setup | arguments | message | when keldsym.sym stays
cases=(
  "symbols is the object file in another case||--symbols=demo.obj demo|--symbols=demo.obj is the object file DEMO.OBJ|stays"
  "deps is the image||--deps=DEMO.BIN demo|--deps=DEMO.BIN is the image file DEMO.BIN|stays"
  "deps is the source||--deps=demo.asm demo|--deps=demo.asm is the source file DEMO.ASM|stays"
  "symbols is the profile||--symbols=inter.pro demo|--symbols=inter.pro is the profile INTER.PRO|stays"
  "deps is the profile of --profile||--profile=my.pro --deps=MY.PRO demo|--deps=MY.PRO is the profile my.pro|stays"
  "deps is keldsym.sym||--deps=KELDSYM.SYM demo|--deps=KELDSYM.SYM is the symbol file keldsym.sym|stays"
  "deps and symbols are one file||--deps=out.txt --symbols=OUT.TXT demo|--symbols=OUT.TXT is --deps=out.txt|stays"
  "object file a symbolic link to the source|ln -s DEMO.ASM DEMO.OBJ|demo|the object file DEMO.OBJ is the source file DEMO.ASM|stays"
  "listing a hard link to the source|ln DEMO.ASM DEMO.LST|-L demo|the listing file DEMO.LST is the source file DEMO.ASM|stays"
  "symbols is an include file||--symbols=INC.asm I|--symbols=INC.asm is the include file inc.asm|removed"
  "deps is a binary include file||--deps=X.BIN b|--deps=X.BIN is the binary include file x.bin|removed"
  "the image is a binary include file||old|the image file OLD.BIN is the binary include file old.bin|removed"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what setup args message symfile <<< "$c"
  cd "$work" && fresh
  eval "$setup"
  snapshot > ../before
  # shellcheck disable=SC2086
  timeout 60 env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" $args > ../out 2> ../err
  status=$?
  [ "$status" = 7 ] || { say "$what: status $status, expected 7"; fail=1; }
  [ "$(cat ../err)" = "$banner"$'keld: '"$message" ] ||
    { say "$what: standard error: $(cat ../err)"; fail=1; }
  if [ "$symfile" = stays ]; then
    snapshot > ../after
    [ -s ../out ] && { say "$what: standard output: $(cat ../out)"; fail=1; }
  else
    # Pass 1 has removed keldsym.sym (these sources define no symbol);
    # nothing else has changed.
    [ ! -e keldsym.sym ] || { say "$what: keldsym.sym is left"; fail=1; }
    cp ../before ../before.all
    grep -v keldsym.sym ../before.all > ../before
    snapshot | grep -v keldsym.sym > ../after
  fi
  cmp -s ../before ../after || { say "$what: files changed:"; diff ../before ../after >&2; fail=1; }
done
exit $fail
