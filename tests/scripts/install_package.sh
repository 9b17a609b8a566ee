#!/usr/bin/env bash
# Installation and the Debian package, as a user gets them:
#  (a) `cmake --install` into a scratch prefix puts the programs in bin/, the
#      manual pages in share/man/man1/, the examples in share/keld/examples/
#      and the manual in share/doc/keld/; the installed keld, run on a copy of
#      the installed examples (once with INTER.PRO beside the source, once
#      found along PATH), makes the same image and listing as the build
#      tree's keld makes from the repository's examples, and the installed
#      pcxconv the same patterns; the manual pages are lint clean (groff,
#      mandoc, man, where installed);
#  (b) `cpack -G DEB` makes a package that holds the same files under /usr;
#      unpacked with `dpkg -x` into a scratch root, its keld and pcxconv give
#      the same results on its own examples.
# Everything is written into a scratch folder. Only the build directory's
# install_manifest.txt is rewritten, by the installation itself.
#
# usage: install_package.sh BINDIR SRCDIR        (exit 0 pass, 77 skip)
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
skipped=()
say() { echo "FAIL: $*" >&2; fail=1; }
# The listing's date comes from here, so that listings can be compared.
export SOURCE_DATE_EPOCH=920617449

# The reference: the build tree's programs on the repository's examples.
mkdir "$work/ref"
cp -R "$srcdir/examples/." "$work/ref/"
(
  cd "$work/ref" || exit 1
  "$bindir/keld" -L DEMO.ASM > progress.txt 2> banner.txt || exit 1
  "$bindir/pcxconv" DEMO.PCX DEMO.RAW < /dev/null > raw.txt 2>&1 || exit 1
  "$bindir/pcxconv" DEMO.PCX DEMO.PW c < /dev/null > packed.txt 2>&1 || exit 1
) || { echo "FAIL: the build tree's keld or pcxconv fails on examples/" >&2; exit 1; }
for f in DEMO.BIN DEMO.LST DEMO.RAW DEMO.PW; do
  [ -s "$work/ref/$f" ] || { echo "FAIL: the build tree made no $f from examples/" >&2; exit 1; }
done

# check_programs LABEL BIN EXAMPLES: runs the keld and pcxconv of folder BIN
# on copies of folder EXAMPLES and compares their files with the reference.
check_programs() {
  local label=$1 bin=$2 examples=$3 run="$work/run-$1" status
  for f in keld pcxconv; do
    [ -x "$bin/$f" ] || { say "$label: $bin/$f is not an installed program"; return; }
  done
  for f in INTER.PRO DEMO.ASM DEMO.INC DEMO.PCX; do
    cmp -s "$examples/$f" "$srcdir/examples/$f" || say "$label: $examples/$f is not examples/$f"
  done

  # The demo as the manual page shows it: the examples copied, keld -L DEMO.
  mkdir -p "$run/copy" && cp "$examples"/* "$run/copy/"
  (cd "$run/copy" && "$bin/keld" -L DEMO > progress.txt 2> banner.txt); status=$?
  [ "$status" = 0 ] || say "$label: keld -L DEMO: status $status: $(tr '\r' '\n' < "$run/copy/banner.txt")"
  cmp -s "$run/copy/DEMO.BIN" "$work/ref/DEMO.BIN" || say "$label: keld -L DEMO: DEMO.BIN differs from the build tree's"
  cmp -s "$run/copy/DEMO.LST" "$work/ref/DEMO.LST" || say "$label: keld -L DEMO: DEMO.LST differs from the build tree's"
  [ -e "$run/copy/DEMO.OBJ" ] && say "$label: keld -L DEMO: DEMO.OBJ left behind"
  grep -q "^keld Virtual Assembler, Version 1.03b$" "$run/copy/banner.txt" \
    || say "$label: keld -L DEMO: no banner with the program's installed name"

  # The profile found along PATH: only the sources in the folder.
  mkdir -p "$run/path" && cp "$examples/DEMO.ASM" "$examples/DEMO.INC" "$run/path/"
  (cd "$run/path" && PATH="$examples:$PATH" "$bin/keld" DEMO.ASM > progress.txt 2> banner.txt); status=$?
  [ "$status" = 0 ] || say "$label: INTER.PRO along PATH: status $status"
  cmp -s "$run/path/DEMO.BIN" "$work/ref/DEMO.BIN" || say "$label: INTER.PRO along PATH: DEMO.BIN differs"

  # pcxconv on the installed picture, read where it is installed.
  (cd "$run" && "$bin/pcxconv" "$examples/DEMO.PCX" DEMO.RAW < /dev/null > raw.txt 2> raw.err); status=$?
  [ "$status" = 0 ] || say "$label: pcxconv raw: status $status: $(cat "$run/raw.err")"
  cmp -s "$run/DEMO.RAW" "$work/ref/DEMO.RAW" || say "$label: pcxconv raw: the pattern differs"
  (cd "$run" && "$bin/pcxconv" "$examples/DEMO.PCX" DEMO.PW c d < /dev/null > packed.txt 2> packed.err); status=$?
  [ "$status" = 0 ] || say "$label: pcxconv c d: status $status: $(cat "$run/packed.err")"
  cmp -s "$run/DEMO.PW" "$work/ref/DEMO.PW" || say "$label: pcxconv c d: the packed file differs"
  grep -q "Verified !" "$run/packed.txt" || say "$label: pcxconv c d: not verified"
}

# check_man LABEL MANDIR: the two pages are there and lint clean.
check_man() {
  local label=$1 dir=$2 page out
  for page in keld.1 pcxconv.1; do
    [ -s "$dir/$page" ] || { say "$label: no manual page $dir/$page"; continue; }
    if command -v groff > /dev/null 2>&1; then
      out=$(groff -man -ww -z "$dir/$page" 2>&1) && [ -z "$out" ] || say "$label: groff -ww on $page: $out"
    fi
    if command -v mandoc > /dev/null 2>&1; then
      out=$(mandoc -T lint "$dir/$page" 2>&1) && [ -z "$out" ] || say "$label: mandoc -T lint on $page: $out"
    fi
    if command -v man > /dev/null 2>&1; then
      out=$(MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 > "$work/page.txt") && [ -z "$out" ] \
        || say "$label: man -l $page: $out"
      for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
        grep -q "^$section\$" "$work/page.txt" || say "$label: man -l $page shows no section $section"
      done
    fi
  done
}

# The installed keld $2 ($1 names it) takes the shipped profiles by name, with
# no INTER.PRO anywhere: 8080's MVI A,41H and 8085's RIM and SIM (opcodes 3E
# 41, 20, 30 of the data sheets).
check_shipped() {
  local label=$1 prog=$2 run="$work/shipped-$1"
  mkdir -p "$run" && printf ' MVI_A 41H\n END\n' > "$run/a.asm" && printf ' RIM\n SIM\n END\n' > "$run/b.asm"
  (cd "$run" && env -i PATH=/usr/bin:/bin "$prog" --quiet --profile=8080 a > a.out 2>&1) || say "$label: --profile=8080 failed: $(cat "$run/a.out")"
  (cd "$run" && env -i PATH=/usr/bin:/bin "$prog" --quiet --profile=8085 b > b.out 2>&1) || say "$label: --profile=8085 failed: $(cat "$run/b.out")"
  [ "$(od -An -tx1 "$run/A.BIN" 2> /dev/null | tr -d ' \n')" = 3e41 ] || say "$label: --profile=8080 made the wrong A.BIN"
  [ "$(od -An -tx1 "$run/B.BIN" 2> /dev/null | tr -d ' \n')" = 2030 ] || say "$label: --profile=8085 made the wrong B.BIN"
}

# The files of an installation, relative to its prefix.
listing() { (cd "$1" && find . -type f | LC_ALL=C sort); }

# (a) cmake --install into a scratch prefix.
prefix="$work/x"
if ! out=$(cmake --install "$bindir" --prefix "$prefix" 2>&1); then
  echo "FAIL: cmake --install: $out" >&2; exit 1
fi
want=$(
  printf '%s\n' ./bin/keld ./bin/pcxconv ./share/man/man1/keld.1 ./share/man/man1/pcxconv.1
  for f in "$srcdir"/examples/*; do echo "./share/keld/examples/${f##*/}"; done
  for f in "$srcdir"/profiles/*.pro; do echo "./share/keld/profiles/${f##*/}"; done
  (cd "$srcdir/docs" && find . -name '*.md') | sed 's|^\./|./share/doc/keld/|'
)
want=$(LC_ALL=C sort <<< "$want")
got=$(listing "$prefix")
[ "$got" = "$want" ] || say "cmake --install: the files differ from the expected set:
$(diff <(echo "$want") <(echo "$got"))"
for f in $(cd "$srcdir/docs" && find . -name '*.md'); do
  cmp -s "$srcdir/docs/$f" "$prefix/share/doc/keld/$f" || say "cmake --install: share/doc/keld/$f is not docs/$f"
done
for f in "$srcdir"/profiles/*.pro; do
  cmp -s "$f" "$prefix/share/keld/profiles/${f##*/}" || say "cmake --install: share/keld/profiles/${f##*/} is not profiles/${f##*/}"
done
for f in keld.1 pcxconv.1; do
  cmp -s "$srcdir/man/$f" "$prefix/share/man/man1/$f" || say "cmake --install: man1/$f is not man/$f"
done
check_programs install "$prefix/bin" "$prefix/share/keld/examples"
check_shipped install "$prefix/bin/keld"
# A moved installation finds its profiles beside its program.
mv "$prefix" "$work/moved"
check_shipped "moved installation" "$work/moved/bin/keld"
mv "$work/moved" "$prefix"
check_man install "$prefix/share/man/man1"
command -v groff > /dev/null 2>&1 || skipped+=("groff lint (no groff)")

# (b) the Debian package.
if command -v cpack > /dev/null 2>&1 && command -v dpkg-deb > /dev/null 2>&1; then
  # CPACK_CMAKE_GENERATOR=Ninja: a generator without a "preinstall" target,
  # so that cpack installs what is built and does not run a build in the
  # build directory while other tests use its programs.
  if ! out=$(cd "$work" && cpack --config "$bindir/CPackConfig.cmake" -G DEB -B "$work/pkg" \
                -D CPACK_CMAKE_GENERATOR=Ninja 2>&1); then
    echo "FAIL: cpack -G DEB: $out" >&2; exit 1
  fi
  debs=("$work"/pkg/*.deb)
  if [ ${#debs[@]} != 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: cpack -G DEB made no single .deb: $(ls "$work/pkg")" >&2; exit 1
  fi
  deb=${debs[0]}
  [ "$(dpkg-deb -f "$deb" Package)" = keld ] || say "deb: the package is not named keld"
  [ -n "$(dpkg-deb -f "$deb" Depends)" ] || say "deb: no Depends field"
  root="$work/root"
  out=$(dpkg-deb -x "$deb" "$root" 2>&1) || { echo "FAIL: dpkg-deb -x: $out" >&2; exit 1; }
  [ "$(listing "$root")" = "$(sed 's|^\./|./usr/|' <<< "$want")" ] \
    || say "deb: its files differ from those of cmake --install:
$(diff <(sed 's|^\./|./usr/|' <<< "$want") <(listing "$root"))"
  # The same files but the programs, which the package holds stripped.
  out=$(diff -r -x bin "$prefix" "$root/usr" 2>&1) || say "deb: files differ from the installation: $out"
  check_programs deb "$root/usr/bin" "$root/usr/share/keld/examples"
  check_shipped deb "$root/usr/bin/keld"
  check_man deb "$root/usr/share/man/man1"
else
  skipped+=("the Debian package (no cpack or dpkg-deb)")
fi

if [ "$fail" != 0 ]; then exit 1; fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'skip: not checked: %s; the rest passed\n' "$(IFS=';'; echo "${skipped[*]}" | sed 's/;/; /g')"; exit 77
fi
echo "pass: cmake --install and the .deb install keld, pcxconv, the manual pages and the examples, and the installed programs give the build tree's files"
exit 0
