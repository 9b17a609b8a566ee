#!/usr/bin/env bash
# Speed benchmark: keld against GNU as and fasm on the same 8086 programs.
#
#   bench/run.sh [BUILD_DIR]
#
# Builds keld in BUILD_DIR (default: build/ of the repository; configured
# there first when it holds no CMake cache), generates programs of 20,000,
# 200,000 and 2,000,000 lines for the profile bench/INTER.PRO together with
# the same programs for GNU as (.code16) and for fasm (use16, format
# binary), assembles each with all of them, checks that keld's .BIN,
# `objcopy -O binary` of as's object and fasm's output are identical, and
# prints the median wall time of alternating runs of each assembler; then
# the median of alternating runs of keld with and without -L (the listing).
# The ratios (keld/as, keld/fasm, -L/keld) are the medians of the ratios of
# the runs made in the same round, so that a machine whose speed drifts
# during the runs skews them less than a ratio of two medians.
#
# Two mixes of lines: "code" (instructions, a little data; the first
# tables) and "data" (14% data lines, 12% blank or comment lines, 2.6
# operators and 1.5 numbers per line). Then the start-up of a 10-line
# program, and a table of nanoseconds per line for each kind of line
# (programs of KIND_LINES lines of one kind, the 10-line program's time
# subtracted), and a line per goal saying whether this run met it.
#
# fasm is Debian's `fasm` package (apt-get install fasm); without it the
# fasm columns and the goals that need them are left out.
#
# Environment:
#   KELD=path         use this keld and build nothing
#   RUNS=n            timed runs of each assembler per program (default 7;
#                     the 10-line program gets 3n); 0 only checks the images
#   SIZES="..."       program sizes in lines (default "20000 200000 2000000")
#   MIX="..."         the mixes to run (default "code data")
#   KINDS=0           no table by kind of line
#   KIND_LINES=n      lines of each program of one kind (default 200000)
#   FASM=0            leave fasm out even when it is installed
#   KEEP=1            keep the work directory and print its name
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
mixes=${MIX:-code data}
for m in $mixes; do
    case $m in code|data) ;; *) echo "bench: MIX holds code and data only" >&2; exit 2 ;; esac
done
kinds=${KINDS:-1}
kind_lines=${KIND_LINES:-200000}
case $kind_lines in ''|0|*[!0-9]*) echo "bench: KIND_LINES must be a number above 0" >&2; exit 2 ;; esac

die() { echo "bench: $*" >&2; exit 2; }

for prog in as objcopy g++ cmp; do
    command -v "$prog" >/dev/null 2>&1 || die "'$prog' is not installed (GNU binutils and g++ are needed)"
done

fasm=
if [ "${FASM:-1}" != 0 ]; then
    if command -v fasm >/dev/null 2>&1; then
        fasm=fasm
    else
        echo "bench: fasm is not installed (Debian's fasm package: apt-get install fasm); leaving it out" >&2
    fi
fi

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

# Whether keld's image in $1 equals the image $2 made by $3; says where
# they differ when they do ($4 names the program).
same_image() {
    cmp -s "$1/PROG.BIN" "$1/$2" && return 0
    echo "FAIL: the images of the $4 differ" \
         "(keld $(stat -c %s "$1/PROG.BIN") bytes, $3 $(stat -c %s "$1/$2") bytes):" >&2
    cmp "$1/PROG.BIN" "$1/$2" 2>&1 | head -1 >&2
    cmp -l "$1/PROG.BIN" "$1/$2" 2>/dev/null | head -5 >&2
    echo "(run with KEEP=1 to keep $1)" >&2
    return 1
}

# Assembles the program of $1 (a directory holding PROG.ASM, gas.s and
# fasm.asm) with all three and compares the images; $2 names the program
# in the messages. Writes $1/fasm.args: fasm's options (-m 2000000 when the
# default memory does not hold the program).
check_images() {
    local dir=$1 what=$2 rc
    cp "$here/INTER.PRO" "$dir/"
    # The check run (also warms the file cache). as --32 writes an i386
    # object with REL relocations, whose addends stay in the section bytes,
    # so the .text that objcopy extracts holds the final addresses of a
    # program loaded at 0, as keld's image does.
    if ! (cd "$dir" && as --32 -o gas.o gas.s 2>as.err && objcopy -O binary -j .text gas.o gas.img); then
        echo "FAIL: GNU as rejects the $what:" >&2
        head -20 "$dir/as.err" >&2
        return 1
    fi
    (cd "$dir" && "$keld" PROG.ASM >keld.out 2>keld.err)
    rc=$?
    if [ $rc -ne 0 ] || [ ! -f "$dir/PROG.BIN" ]; then
        echo "FAIL: keld ended with status $rc on the $what:" >&2
        keld_errors "$dir/keld.out" >&2
        tr '\r' '\n' <"$dir/keld.err" | grep -v '^$' | tail -3 >&2
        return 1
    fi
    same_image "$dir" gas.img as "$what" || return 1
    [ -n "$fasm" ] || return 0
    : >"$dir/fasm.args"
    if ! (cd "$dir" && "$fasm" fasm.asm fasm.bin >fasm.out 2>&1); then
        if grep -q 'out of memory' "$dir/fasm.out"; then
            echo "-m 2000000" >"$dir/fasm.args"
            (cd "$dir" && "$fasm" -m 2000000 fasm.asm fasm.bin >fasm.out 2>&1)
        fi
    fi
    if [ ! -f "$dir/fasm.bin" ] || grep -q '^error' "$dir/fasm.out"; then
        echo "FAIL: fasm rejects the $what:" >&2
        tail -5 "$dir/fasm.out" >&2
        return 1
    fi
    same_image "$dir" fasm.bin fasm "$what"
}

# Alternating timed runs ($1 of each) of keld, as and fasm (when there is
# one) in $2; sets t_k t_a t_f (median seconds) and r_ka r_kf (median
# ratios keld/as, keld/fasm; fasm's are empty without fasm).
time_three() {
    local n=$1 dir=$2 out fa=()
    local cmd=("$tool" time "$n" "$dir" -- "$keld" PROG.ASM -- as --32 -o gas.o gas.s)
    if [ -n "$fasm" ]; then
        read -r -a fa <"$dir/fasm.args"
        cmd+=(-- "$fasm" "${fa[@]}" fasm.asm fasm.bin)
    fi
    out=$("${cmd[@]}") || return 1
    t_f= r_kf=
    read -r _ t_k t_a t_f <<<"$(grep '^median' <<<"$out")"
    read -r _ r_ka _ r_kf _ <<<"$(grep '^ratio' <<<"$out")"
}

# Alternating timed runs of keld without and with -L in $2; sets t_n t_l r_ln.
time_listing() {
    local out
    out=$("$tool" time "$1" "$2" -- "$keld" PROG.ASM -- "$keld" -L PROG.ASM) || return 1
    read -r _ t_n t_l <<<"$(grep '^median' <<<"$out")"
    read -r _ _ r_ln <<<"$(grep '^ratio' <<<"$out")"
}

# Results by "mix:lines": times (s) of keld, as, fasm, keld and keld -L;
# ratios keld/as, keld/fasm, -L/keld; lines, source lines and bytes.
declare -A tk ta tf tn tl rka rkf rln lines srclines bytes mixstat
for mix in $mixes; do
    for n in $sizes; do
        key=$mix:$n
        dir=$work/$mix/$n
        mkdir -p "$dir"
        "$tool" gen "$n" "$dir" "$mix" || die "generating the $n-line program ($mix mix) failed"
        read -r lines[$key] srclines[$key] _labels _calls bytes[$key] <"$dir/info"
        mixstat[$mix]=$(cat "$dir/mix")
        check_images "$dir" "$n-line program ($mix mix)" || { status=1; continue; }
        echo "images agree at $n lines, $mix mix (${bytes[$key]} bytes)" >&2
        [ "$runs" -gt 0 ] || continue

        # Alternating timed runs: keld, as, fasm, then fasm, as, keld, ...
        time_three "$runs" "$dir" || { echo "FAIL: a timed run failed at $n lines" >&2; status=1; continue; }
        tk[$key]=$t_k ta[$key]=$t_a tf[$key]=$t_f rka[$key]=$r_ka rkf[$key]=$r_kf

        # Alternating timed runs of keld without and with the listing.
        time_listing "$runs" "$dir" || { echo "FAIL: a timed run with -L failed at $n lines" >&2; status=1; continue; }
        tn[$key]=$t_n tl[$key]=$t_l rln[$key]=$r_ln
    done
done

# The 10-line program: start-up, and what the kinds' times lose.
tiny=$work/tiny
mkdir -p "$tiny"
"$tool" tiny "$tiny" || die "generating the 10-line program failed"
check_images "$tiny" "10-line program" || status=1

# The programs of one kind of line.
kindlist=()
declare -A kcls ktext kk ka kf
if [ "$kinds" != 0 ]; then
    while read -r name cls text; do
        kindlist+=("$name")
        kcls[$name]=$cls ktext[$name]=$text
        dir=$work/kind/$name
        mkdir -p "$dir"
        "$tool" kind "$name" "$kind_lines" "$dir" || die "generating the lines of the kind $name failed"
        check_images "$dir" "program of $kind_lines lines of the kind \"$text\"" || status=1
    done < <("$tool" kinds)
    [ $status -eq 0 ] && echo "images agree for the 10-line program and the ${#kindlist[@]} kinds of line" >&2
fi

[ $status -eq 0 ] || { echo "bench: FAILED" >&2; exit 1; }
[ "$runs" -gt 0 ] || exit 0

time_three $((3 * runs)) "$tiny" || { echo "bench: FAILED: a timed run of the 10-line program failed" >&2; exit 1; }
s_k=$t_k s_a=$t_a s_f=$t_f s_kf=$r_kf
for name in "${kindlist[@]}"; do
    time_three "$runs" "$work/kind/$name" || { echo "bench: FAILED: a timed run of the kind $name failed" >&2; exit 1; }
    kk[$name]=$t_k ka[$name]=$t_a kf[$name]=$t_f
done

has_code=0
case " $mixes " in *" code "*) has_code=1 ;; esac
if [ $has_code = 1 ]; then
    echo
    echo "$keld against $(as --version | head -1); median of $runs alternating runs"
    echo "(lines: what keld processes, macro replays included; as timed alone, objcopy not counted;"
    echo " keld/as: the median of the ratios of the runs made one after the other)"
    printf '%8s %8s %9s %10s %12s %10s %12s %8s\n' lines "src" bytes "keld ms" "keld lines/s" "as ms" "as lines/s" keld/as
    for n in $sizes; do
        k=code:$n
        awk -v n="$n" -v s="${srclines[$k]}" -v b="${bytes[$k]}" -v k="${tk[$k]}" -v a="${ta[$k]}" -v r="${rka[$k]}" 'BEGIN {
            printf "%8d %8d %9d %10.1f %12.0f %10.1f %12.0f %8.2f\n", n, s, b, k * 1000, n / k, a * 1000, n / a, r }'
    done
    prev=
    for n in $sizes; do
        if [ -n "$prev" ]; then
            awk -v f="$prev" -v l="$n" -v k1="${tk[code:$prev]}" -v k2="${tk[code:$n]}" -v a1="${ta[code:$prev]}" -v a2="${ta[code:$n]}" 'BEGIN {
                printf "growth %d -> %d lines (x%.1f): keld x%.2f, as x%.2f\n", f, l, l / f, k2 / k1, a2 / a1 }'
        fi
        prev=$n
    done
    echo
    echo "keld with -L (listing) against keld alone; median of $runs alternating runs"
    echo "(-L/keld: the median of the ratios of the runs made one after the other)"
    printf '%8s %10s %13s %9s\n' lines "keld ms" "keld -L ms" "-L/keld"
    for n in $sizes; do
        k=code:$n
        awk -v n="$n" -v k="${tn[$k]}" -v l="${tl[$k]}" -v r="${rln[$k]}" 'BEGIN {
            printf "%8d %10.1f %13.1f %9.2f\n", n, k * 1000, l * 1000, r }'
    done
fi

# A number or "-" for a missing one: fmt FORMAT VALUE [SCALE].
fmtv() { awk -v f="$1" -v v="$2" -v s="${3:-1}" 'BEGIN { if (v == "") printf "%s", "-"; else printf f, v * s }'; }

fasm_name=
[ -n "$fasm" ] && fasm_name="fasm $("$fasm" 2>/dev/null | head -1 | sed -n 's/.*version \([^ ]*\).*/\1/p') (Debian's fasm package)"
echo
echo "both mixes: keld, GNU as and ${fasm_name:-no fasm (not installed: apt-get install fasm)}; median of $runs alternating runs"
echo "(keld/as, keld/fasm, -L/keld: the medians of the ratios of the runs made in the same round;"
echo " fasm with -m 2000000 where its default memory does not hold the program)"
for mix in $mixes; do
    read -r sl dl ql ol nl <<<"${mixstat[$mix]}"
    awk -v m="$mix" -v s="$sl" -v d="$dl" -v q="$ql" -v o="$ol" -v u="$nl" 'BEGIN {
        printf "%s mix: %.1f%% data lines, %.1f%% blank or comment lines, %.2f operators and %.2f numbers per source line\n",
            m, 100 * d / s, 100 * q / s, o / s, u / s }'
done
printf '%4s %8s %9s %9s %9s %9s %8s %9s %8s\n' mix lines bytes "keld ms" "as ms" "fasm ms" keld/as keld/fasm -L/keld
for mix in $mixes; do
    for n in $sizes; do
        k=$mix:$n
        printf '%4s %8d %9d %9s %9s %9s %8s %9s %8s\n' "$mix" "$n" "${bytes[$k]}" "$(fmtv %.1f "${tk[$k]}" 1000)" \
            "$(fmtv %.1f "${ta[$k]}" 1000)" "$(fmtv %.1f "${tf[$k]}" 1000)" "$(fmtv %.2f "${rka[$k]}")" \
            "$(fmtv %.2f "${rkf[$k]}")" "$(fmtv %.2f "${rln[$k]}")"
    done
done
for mix in $mixes; do
    prev=
    for n in $sizes; do
        if [ -n "$prev" ]; then
            printf 'growth %s %d -> %d lines (x%s): keld x%s, as x%s, fasm x%s\n' "$mix" "$prev" "$n" \
                "$(fmtv %.1f "$(awk -v a="$prev" -v b="$n" 'BEGIN { print b / a }')")" \
                "$(fmtv %.2f "$(awk -v a="${tk[$mix:$prev]}" -v b="${tk[$mix:$n]}" 'BEGIN { print b / a }')")" \
                "$(fmtv %.2f "$(awk -v a="${ta[$mix:$prev]}" -v b="${ta[$mix:$n]}" 'BEGIN { print b / a }')")" \
                "$(fmtv %.2f "$(awk -v a="${tf[$mix:$prev]}" -v b="${tf[$mix:$n]}" 'BEGIN { if (a != "") print b / a }')")"
        fi
        prev=$n
    done
done

echo
echo "start-up: the 10-line program, each assembler a whole process; median of $((3 * runs)) alternating runs"
printf '%9s %9s %9s %9s\n' "keld ms" "as ms" "fasm ms" keld/fasm
printf '%9s %9s %9s %9s\n' "$(fmtv %.2f "$s_k" 1000)" "$(fmtv %.2f "$s_a" 1000)" "$(fmtv %.2f "$s_f" 1000)" "$(fmtv %.2f "$s_kf")"

# ns per line of a kind for keld, as, fasm: (median - median of the 10-line program) / lines.
nsl() { [ -n "$1" ] && [ -n "$2" ] && awk -v t="$1" -v s="$2" -v n="$kind_lines" 'BEGIN { printf "%.1f", (t - s) / n * 1e9 }'; }
declare -A nk na nf
if [ ${#kindlist[@]} -gt 0 ]; then
    echo
    echo "ns per line by kind: $kind_lines lines of one kind, less the time of the 10-line program;"
    echo "median of $runs alternating runs (best: the faster of as and fasm)"
    printf '%-26s %8s %8s %8s %9s %10s\n' kind keld as fasm keld/as keld/best
    for name in "${kindlist[@]}"; do
        nk[$name]=$(nsl "${kk[$name]}" "$s_k") na[$name]=$(nsl "${ka[$name]}" "$s_a") nf[$name]=$(nsl "${kf[$name]}" "$s_f")
        best=$(awk -v a="${na[$name]}" -v f="${nf[$name]}" 'BEGIN { b = a; if (f != "" && f + 0 < b + 0) b = f; print b }')
        printf '%-26s %8s %8s %8s %9s %10s\n' "${ktext[$name]}" "${nk[$name]}" "${na[$name]}" "${nf[$name]:--}" \
            "$(awk -v k="${nk[$name]}" -v a="${na[$name]}" 'BEGIN { printf "%.2f", (a > 0 ? k / a : 0) }')" \
            "$(awk -v k="${nk[$name]}" -v b="$best" 'BEGIN { printf "%.2f", (b > 0 ? k / b : 0) }')"
    done
fi

# The goals: one line each, "met", "not met" or "not measured", with the figures.
goal() { printf '  %-48s %s\n' "$1:" "$2"; }
echo
echo "goals:"
if [ ${#kindlist[@]} -eq 0 ]; then
    goal "every kind at most the faster of as and fasm" "not measured (KINDS=0)"
elif [ -z "$fasm" ]; then
    goal "every kind at most the faster of as and fasm" "not measured (no fasm)"
else
    over=
    for name in "${kindlist[@]}"; do
        r=$(awk -v k="${nk[$name]}" -v a="${na[$name]}" -v f="${nf[$name]}" 'BEGIN { b = a < f ? a : f; if (k > b) printf "%.2f", k / b }')
        [ -n "$r" ] && over+="${over:+, }${ktext[$name]} x$r"
    done
    goal "every kind at most the faster of as and fasm" "$([ -z "$over" ] && echo met || echo "not met ($over)")"
fi
if [ ${#kindlist[@]} -gt 0 ]; then
    over= figs=
    for name in "${kindlist[@]}"; do
        [ "${kcls[$name]}" = quiet ] || continue
        figs+="${figs:+, }${ktext[$name]} ${nk[$name]} ns"
        awk -v k="${nk[$name]}" 'BEGIN { exit !(k > 10) }' && over=1
    done
    goal "blank and comment lines at most 10 ns" "$([ -z "$over" ] && echo met || echo "not met") ($figs)"
    over= worst=0
    for name in "${kindlist[@]}"; do
        [ "${kcls[$name]}" = data ] || continue
        r=$(awk -v k="${nk[$name]}" -v a="${na[$name]}" 'BEGIN { printf "%.2f", k / a }')
        worst=$(awk -v r="$r" -v w="$worst" 'BEGIN { print (r > w ? r : w) }')
        awk -v r="$r" 'BEGIN { exit !(r > 0.5) }' && over+="${over:+, }${ktext[$name]} $r"
    done
    goal "data kinds at most half of GNU as's" "$([ -z "$over" ] && echo "met (at most $worst of as)" || echo "not met ($over of as)")"
fi
figs= over= miss=
for mix in code data; do
    for n in 200000 2000000; do
        if [ -z "${rka[$mix:$n]:-}" ] || [ -z "${rkf[$mix:$n]:-}" ]; then miss=1; continue; fi
        figs+="${figs:+, }$mix $n: as/keld $(fmtv %.1f "$(awk -v r="${rka[$mix:$n]}" 'BEGIN { print 1 / r }')")"
        figs+=" fasm/keld $(fmtv %.1f "$(awk -v r="${rkf[$mix:$n]}" 'BEGIN { print 1 / r }')")"
        awk -v a="${rka[$mix:$n]}" -v f="${rkf[$mix:$n]}" 'BEGIN { exit !(a > 0.25 || f > 0.25) }' && over=1
    done
done
if [ -n "$miss" ]; then
    needs="both mixes and SIZES with 200000 and 2000000"
    [ -n "$fasm" ] || needs="fasm, $needs"
    goal "keld at least 4 times faster than as and fasm" "not measured (needs $needs)${figs:+; $figs}"
else
    goal "keld at least 4 times faster than as and fasm" "$([ -z "$over" ] && echo met || echo "not met") ($figs)"
fi
figs= over= miss=
for mix in code data; do
    if [ -z "${tk[$mix:200000]:-}" ] || [ -z "${tk[$mix:2000000]:-}" ]; then miss=1; continue; fi
    g=$(awk -v a="${tk[$mix:200000]}" -v b="${tk[$mix:2000000]}" 'BEGIN { printf "%.2f", b / a }')
    figs+="${figs:+, }$mix x$g"
    awk -v g="$g" 'BEGIN { exit !(g > 10.3) }' && over=1
done
if [ -n "$miss" ]; then
    goal "growth 200000 -> 2000000 lines at most x10.3" "not measured (needs both mixes and SIZES with 200000 and 2000000)${figs:+; $figs}"
else
    goal "growth 200000 -> 2000000 lines at most x10.3" "$([ -z "$over" ] && echo met || echo "not met") ($figs)"
fi
if [ -z "$fasm" ]; then
    goal "start-up no slower than fasm's" "not measured (no fasm)"
else
    goal "start-up no slower than fasm's" "$(awk -v r="$s_kf" 'BEGIN { exit !(r <= 1) }' && echo met || echo "not met") (keld/fasm $(fmtv %.2f "$s_kf"))"
fi
worst=0
for k in "${!rln[@]}"; do
    worst=$(awk -v r="${rln[$k]}" -v w="$worst" 'BEGIN { print (r > w ? r : w) }')
done
goal "-L at most 1.2 times keld" "$(awk -v w="$worst" 'BEGIN { exit !(w <= 1.2) }' && echo met || echo "not met") (at most $(fmtv %.2f "$worst"))"
exit 0
