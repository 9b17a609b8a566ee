#!/usr/bin/env bash
# Speed benchmark: keld against GNU as on the same 8086 programs.
#
#   bench/run.sh [BUILD_DIR]
#
# Builds keld in BUILD_DIR (default: build/ of the repository; configured
# there first when it holds no CMake cache), generates programs of 20,000,
# 200,000 and 2,000,000 lines for the profile bench/INTER.PRO together with
# the same programs for GNU as (.code16), assembles each with both, checks
# that keld's .BIN and `objcopy -O binary` of as's object are identical, and
# prints the median wall time of alternating runs of each assembler; then
# the median of alternating runs of keld with and without -L (the listing).
# The ratios (keld/as, -L/keld) are the medians of the ratios of each pair
# of runs made one after the other, so that a machine whose speed drifts
# during the runs skews them less than a ratio of the two medians.
#
# Environment:
#   KELD=path    use this keld and build nothing
#   RUNS=n       timed runs of each assembler per size (default 7); 0 only
#                checks the images
#   SIZES="..."  program sizes in lines (default "20000 200000 2000000")
#   KEEP=1       keep the work directory and print its name
#
# Exit status: 0 when every image agrees, 1 when an image differs or an
# assembler fails, 2 when a tool is missing or the build fails.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-7}
case $runs in ''|*[!0-9]*) echo "bench: RUNS must be a number" >&2; exit 2 ;; esac
sizes=${SIZES:-20000 200000 2000000}

die() { echo "bench: $*" >&2; exit 2; }

for prog in as objcopy g++ cmp; do
    command -v "$prog" >/dev/null 2>&1 || die "'$prog' is not installed (GNU binutils and g++ are needed)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/keld-bench.XXXXXX") || die "no temporary directory"
if [ "${KEEP:-0}" = 1 ]; then
    echo "work directory: $work"
else
    trap 'rm -rf "$work"' EXIT
fi

if [ -n "${KELD:-}" ]; then
    keld=$KELD
else
    log=$work/build.log
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" >"$log" 2>&1 || { cat "$log" >&2; die "cmake could not configure $build"; }
    fi
    cmake --build "$build" --target keld benchtool -j8 >>"$log" 2>&1 || { tail -30 "$log" >&2; die "keld does not build in $build"; }
    keld=$build/keld
    helper=$build/benchtool
fi
[ -x "$keld" ] || die "no keld program at $keld"
keld=$(cd "$(dirname "$keld")" && pwd)/$(basename "$keld")

# With a keld of its own, the helper is built here (CMake builds it otherwise).
if [ -z "${helper:-}" ]; then
    g++ -O2 -std=c++17 -Wall -Wextra -o "$work/benchtool" "$here/benchtool.cpp" || die "the benchmark helper does not build"
    helper=$work/benchtool
fi
tool=$helper

# keld's line errors: its standard output without the progress lines.
keld_errors() {
    tr '\r' '\n' <"$1" | grep -v '^compiling ' | grep -v '^$' | head -20
}

status=0
declare -A tk ta tn tl rka rln lines srclines bytes
for n in $sizes; do
    dir=$work/$n
    mkdir -p "$dir"
    "$tool" gen "$n" "$dir" || die "generating the $n-line program failed"
    cp "$here/INTER.PRO" "$dir/"
    read -r lines[$n] srclines[$n] _labels _calls bytes[$n] <"$dir/info"

    # The check run (also warms the file cache). as --32 writes an i386
    # object with REL relocations, whose addends stay in the section bytes,
    # so the .text that objcopy extracts holds the final addresses of a
    # program loaded at 0, as keld's image does.
    if ! (cd "$dir" && as --32 -o gas.o gas.s 2>as.err && objcopy -O binary -j .text gas.o gas.img); then
        echo "FAIL: GNU as rejects the $n-line program:" >&2
        head -20 "$dir/as.err" >&2
        status=1
        continue
    fi
    (cd "$dir" && "$keld" PROG.ASM >keld.out 2>keld.err)
    rc=$?
    if [ $rc -ne 0 ] || [ ! -f "$dir/PROG.BIN" ]; then
        echo "FAIL: keld ended with status $rc on the $n-line program:" >&2
        keld_errors "$dir/keld.out" >&2
        tr '\r' '\n' <"$dir/keld.err" | grep -v '^$' | tail -3 >&2
        status=1
        continue
    fi
    if ! cmp -s "$dir/PROG.BIN" "$dir/gas.img"; then
        echo "FAIL: the images of the $n-line program differ" \
             "(keld $(stat -c %s "$dir/PROG.BIN") bytes, as $(stat -c %s "$dir/gas.img") bytes):" >&2
        cmp "$dir/PROG.BIN" "$dir/gas.img" 2>&1 | head -1 >&2
        cmp -l "$dir/PROG.BIN" "$dir/gas.img" 2>/dev/null | head -5 >&2
        echo "(run with KEEP=1 to keep $dir)" >&2
        status=1
        continue
    fi
    echo "images agree at $n lines (${bytes[$n]} bytes)" >&2
    [ "$runs" -gt 0 ] || continue

    # Alternating timed runs: keld, as, keld, as, ...
    out=$("$tool" time "$runs" "$dir" -- "$keld" PROG.ASM -- as --32 -o gas.o gas.s) ||
        { echo "FAIL: a timed run failed at $n lines" >&2; status=1; continue; }
    read -r _ tk[$n] ta[$n] <<<"$(grep '^median' <<<"$out")"
    read -r _ rka[$n] _ <<<"$(grep '^ratio' <<<"$out")"

    # Alternating timed runs of keld without and with the listing.
    out=$("$tool" time "$runs" "$dir" -- "$keld" PROG.ASM -- "$keld" -L PROG.ASM) ||
        { echo "FAIL: a timed run with -L failed at $n lines" >&2; status=1; continue; }
    read -r _ tn[$n] tl[$n] <<<"$(grep '^median' <<<"$out")"
    read -r _ _ rln[$n] <<<"$(grep '^ratio' <<<"$out")"
done

[ $status -eq 0 ] || { echo "bench: FAILED" >&2; exit 1; }
[ "$runs" -gt 0 ] || exit 0

echo
echo "$keld against $(as --version | head -1); median of $runs alternating runs"
echo "(lines: what keld processes, macro replays included; as timed alone, objcopy not counted;"
echo " keld/as: the median of the ratios of the runs made one after the other)"
printf '%8s %8s %9s %10s %12s %10s %12s %8s\n' lines "src" bytes "keld ms" "keld lines/s" "as ms" "as lines/s" keld/as
for n in $sizes; do
    awk -v n="$n" -v s="${srclines[$n]}" -v b="${bytes[$n]}" -v k="${tk[$n]}" -v a="${ta[$n]}" -v r="${rka[$n]}" 'BEGIN {
        printf "%8d %8d %9d %10.1f %12.0f %10.1f %12.0f %8.2f\n", n, s, b, k * 1000, n / k, a * 1000, n / a, r }'
done
prev=
for n in $sizes; do
    if [ -n "$prev" ]; then
        awk -v f="$prev" -v l="$n" -v k1="${tk[$prev]}" -v k2="${tk[$n]}" -v a1="${ta[$prev]}" -v a2="${ta[$n]}" 'BEGIN {
            printf "growth %d -> %d lines (x%.1f): keld x%.2f, as x%.2f\n", f, l, l / f, k2 / k1, a2 / a1 }'
    fi
    prev=$n
done
echo
echo "keld with -L (listing) against keld alone; median of $runs alternating runs"
echo "(-L/keld: the median of the ratios of the runs made one after the other)"
printf '%8s %10s %13s %9s\n' lines "keld ms" "keld -L ms" "-L/keld"
for n in $sizes; do
    awk -v n="$n" -v k="${tn[$n]}" -v l="${tl[$n]}" -v r="${rln[$n]}" 'BEGIN {
        printf "%8d %10.1f %13.1f %9.2f\n", n, k * 1000, l * 1000, r }'
done
exit 0
