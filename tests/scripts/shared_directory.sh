#!/usr/bin/env bash
# Runs that share a directory (make -j with two targets): each run holds a
# lock on the directory for its whole length, so a second run waits. Pairs
# of runs started together, of the same target and of two targets, without
# and with -L: every run succeeds, every image and listing is right, and
# keldsym.sym is the table of one of the two runs; the lock leaves no file.
# Before, one run of a pair often failed ("! File error on object file"), or
# an image, a listing or keldsym.sym was a mixture of both runs.
#
# The sources begin with 2000 lines without a label, so that both runs of a
# pair have removed keldsym.sym before either makes its first symbol; that is
# when two unserialized runs write into one symbol file.
#
# usage: shared_directory.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\n' > INTER.PRO
date='Fri Mar 05 07:04:09 1999'
pre=2000
# gen PREFIX LABELS: the source; its label i holds the byte i mod 256.
gen() {
  awk -v pre=$pre -v p=$1 -v n=$2 'BEGIN {
    for (i = 0; i < pre; i++) print "\tDB 0"
    for (i = 0; i < n; i++) printf "%s%d:\tDB %d\n", p, i, i % 256
    print "\tEND" }'
}
# The expected files, worked out from the layouts of the image, the symbol
# file and the listing. `octal` writes a byte as printf %b reads it.
want_files() {
  local p=$1 n=$2
  printf '%b' "$(awk -v pre=$pre -v n=$n 'BEGIN {
    for (i = 0; i < pre; i++) printf "\\0"
    for (i = 0; i < n; i++) printf "\\0%o", i % 256 }')" > "$p.bin.want"
  # keldsym.sym: a record per label, name padded to 33 bytes, the address as
  # 4 bytes, flags C1 (met in pass 2, label, relocatable).
  printf '%b' "$(awk -v pre=$pre -v p=$p -v n=$n 'BEGIN {
    for (i = 0; i < n; i++) {
      name = p i; printf "%s", name
      for (k = length(name); k < 33; k++) printf "\\0"
      v = pre + i
      for (k = 0; k < 4; k++) { printf "\\0%o", v % 256; v = int(v / 256) }
      printf "\\0301\\0" } }')" > "$p.sym.want"
  # The listing: 56 lines a page under the header, the symbol table in cells
  # of 40 columns, two a line. The pages of the symbol table come after the
  # last source file: their header names none.
  awk -v pre=$pre -v p=$p -v n=$n -v date="$date" '
    function page() {
      if (++lpage > 1) printf "\n\f"
      printf "file: %s    page: %3d", file, lpage
      if (lpage == 1) printf "               %s\n", date
      printf "\n"; lline = 2
    }
    function line(text, code) {
      if (lline >= 58) page()
      printf "%5d%5X %-16s%s\n", ++lin, loc, code, text; ++lline
    }
    BEGIN {
      lline = 100
      file = p ".ASM"
      for (i = 0; i < pre; i++) { line("        DB 0", "00 "); ++loc }
      for (i = 0; i < n; i++) {
        label = p i ":"
        line(sprintf("%-8sDB %d", label, i % 256), sprintf("%02X ", i % 256)); ++loc
      }
      line("        END", "")
      file = ""
      if (lline >= 58) page(); else { printf "\n"; ++lline }
      for (i = 0; i < n; i++) {
        if (lline >= 58) page()
        cell = sprintf("%4X\047 %s%d:", pre + i, p, i)
        if (i % 2) { printf "%s\n", cell; ++lline } else printf "%-40s", cell
      }
      printf "\n"
    }' > "$p.lst.want"
}
gen A 2000 > A.ASM
gen B 1500 > B.ASM
want_files A 2000
want_files B 1500

run() { env -i SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin "$keld" "$@" > /dev/null; }
pairs=20
bad=0
for listing in '' -L; do
  for targets in 'A A' 'A B'; do
    read -r t1 t2 <<< "$targets"
    for ((k = 0; k < pairs; k++)); do
      rm -f ./*.BIN ./*.LST ./*.OBJ keldsym.sym
      run $listing $t1 2> err1 & p1=$!
      run $listing $t2 2> err2 & p2=$!
      wait $p1; s1=$?
      wait $p2; s2=$?
      what="${listing:-no listing}, targets $targets, pair $k"
      ok=1
      for s in $s1 $s2; do [ "$s" = 0 ] || { say "$what: a run ended with status $s"; ok=0; }; done
      for e in err1 err2; do
        [ "$(cat $e; echo x)" = "$banner"$'\n! No error detectedx' ] || { say "$what: standard error: $(tail -c 60 $e)"; ok=0; }
      done
      for t in $t1 $t2; do
        cmp -s $t.bin.want $t.BIN || { say "$what: $t.BIN is wrong"; ok=0; }
        if [ -n "$listing" ]; then cmp -s $t.lst.want $t.LST || { say "$what: $t.LST is wrong"; ok=0; }; fi
      done
      cmp -s A.sym.want keldsym.sym || cmp -s $t2.sym.want keldsym.sym || { say "$what: keldsym.sym is neither run's"; ok=0; }
      left=$(ls -A | grep -vxE 'INTER\.PRO|[AB]\.(ASM|BIN|LST)|[AB]\.(bin|sym|lst)\.want|keldsym\.sym|err[12]')
      [ -z "$left" ] || { say "$what: files left: $left"; ok=0; }
      [ $ok = 1 ] || bad=$((bad + 1))
      # The first faults are enough to look at.
      [ $bad -lt 5 ] || break 3
    done
  done
done
[ $bad = 0 ] || fail=1
exit $fail
