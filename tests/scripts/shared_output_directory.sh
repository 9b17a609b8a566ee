#!/usr/bin/env bash
# Runs in two directories that write into one: `keld sub/prog` started in
# the top directory and `keld prog` started in sub/ write the same
# sub/PROG.OBJ and sub/PROG.BIN. Each run holds the lock of every directory
# it writes into, so the two take turns: both succeed and the image is
# right. Before, each locked only its current directory; one run often read
# back the object file that the other had just emptied and reported success
# with an empty image, or found it removed ("! File error on object file").
#
# Runs that lock the same directories under other names (a/B is b, b/A is
# a) take them in one order and never wait for each other for ever: every
# run ends within its time limit.
#
# usage: shared_output_directory.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
lines=3000
# The source: DB i mod 256 on each line; the image holds those bytes.
gen() { awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "\tDB %d\n", i % 256; print "\tEND" }'; }
printf '%b' "$(awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "\\0%o", i % 256 }')" > bin.want
profile() { printf 'NOP 00 01 00 ;\n' > "$1/INTER.PRO"; }
run() { (cd "$1" && shift && timeout 30 env -i PATH=/usr/bin:/bin "$keld" "$@" > /dev/null); }
want_err="$banner"$'\n! No error detected'

# $1: what; $2, $3: directory and argument of the first run; $4, $5: of the
# second; $6, $7: the images they make. The objects beside them must be gone.
pairs() {
  local what=$1 d1=$2 a1=$3 d2=$4 a2=$5 bin1=$6 bin2=$7 k s1 s2 ok bad=0
  for ((k = 0; k < 40; k++)); do
    rm -f "$bin1" "$bin2"
    run "$d1" "$a1" 2> err1 & p1=$!
    run "$d2" "$a2" 2> err2 & p2=$!
    wait $p1; s1=$?
    wait $p2; s2=$?
    ok=1
    for s in $s1 $s2; do
      [ "$s" != 124 ] || { say "$what, pair $k: a run did not end within 30 seconds"; ok=0; bad=5; }
      [ "$s" = 0 ] || { say "$what, pair $k: a run ended with status $s"; ok=0; }
    done
    for e in err1 err2; do
      [ "$(cat $e)" = "$want_err" ] || { say "$what, pair $k: standard error: $(tail -c 60 $e)"; ok=0; }
    done
    for b in $(printf '%s\n' "$bin1" "$bin2" | sort -u); do
      cmp -s bin.want "$b" || { say "$what, pair $k: $b is wrong ($(stat -c %s "$b" 2>/dev/null) bytes)"; ok=0; }
      [ ! -e "${b%.BIN}.OBJ" ] || { say "$what, pair $k: ${b%.BIN}.OBJ is left"; ok=0; }
    done
    [ $ok = 1 ] || bad=$((bad + 1))
    [ $bad -lt 5 ] || break
  done
  [ $bad = 0 ] || fail=1
}

# --- One object file and image, written from two current directories.
mkdir top top/sub
profile top
profile top/sub
gen > top/sub/PROG.ASM
pairs "sub/prog and prog in sub" top sub/prog top/sub prog top/sub/PROG.BIN top/sub/PROG.BIN

# --- Two runs that each write into both of two directories, named from
# each in the other order.
mkdir a b
ln -s ../b a/B
ln -s ../a b/A
profile a
profile b
gen > a/PROG.ASM
gen > b/PROG.ASM
pairs "B/prog in a and A/prog in b" a B/prog b A/prog b/PROG.BIN a/PROG.BIN

exit $fail
