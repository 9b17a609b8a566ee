#!/usr/bin/env bash
# Builds seed corpora for the fuzz targets from the test fixtures.
#
# usage: fuzz/seed.sh keld OUTDIR     seeds for keld_fuzz
#        fuzz/seed.sh pcx OUTDIR      seeds for pcx_fuzz
#
# keld: one seed for every end-to-end case of the assembler (tests/e2e/*/*/
# with an in/ directory) and one for examples/, in the input layout of
# fuzz/keld_fuzz.cpp: a flag byte (bit 0: -C; bits 1-2: the number of
# command-line sources minus 1), then INTER.PRO, then the sources, split at
# lines "=====\n". The sources are the case's .ASM files in the order of its
# args, then its other text files (include files, so that the fuzzer has
# their text at hand), four parts at most. The hand-written seeds of
# fuzz/seeds/keld/ are added as they are.
#
# pcx: every .PCX file of the fixtures and examples/, and fuzz/seeds/pcx/.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 keld|pcx OUTDIR" >&2; exit 2; }
target=$1
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"

sep='=====
'

# Prints the seed for one case directory ($1: the in/ directory, $2: the args
# text) on standard output.
keld_seed() {
  local in=$1 args=$2 flags=0 n=0 a f lower
  local -a sources=() others=()
  for a in $args; do
    case "$a" in
      -[cC]*) flags=$((flags | 1)) ;;
      -*) ;;
      *)
        lower=$(printf '%s' "$a" | tr 'a-z' 'A-Z')
        case "$lower" in *.OBJ) continue ;; *.ASM) ;; *) lower="$lower.ASM" ;; esac
        # The file as the case's directory holds it, without regard to case.
        for f in "$in"/*; do
          [ "$(basename "$f" | tr 'a-z' 'A-Z')" = "$lower" ] && sources+=("$f")
        done
        ;;
    esac
  done
  for f in "$in"/*; do
    [ -f "$f" ] || continue
    case "$(basename "$f" | tr 'a-z' 'A-Z')" in INTER.PRO|*.ASM|*.PCX|*.BIN|*.OBJ) continue ;; esac
    others+=("$f")
  done
  n=${#sources[@]}
  [ "$n" -ge 1 ] || return 1
  [ "$n" -le 4 ] || n=4
  flags=$((flags | (n - 1) << 1))
  printf "\\x$(printf %02x "$flags")"
  [ -f "$in/INTER.PRO" ] && cat "$in/INTER.PRO"
  # The fuzz target names the parts A.ASM to D.ASM: the names of the include
  # files in the texts are changed to the names their parts get.
  local -a files=("${sources[@]}" "${others[@]}")
  local names=(A.ASM B.ASM C.ASM D.ASM) script='' i base
  for ((i = n; i < ${#files[@]} && i < 4; i++)); do
    base=$(basename "${files[$i]}" | sed 's/[.[\*^$/]/\\&/g')
    script+="s/$base/${names[$i]}/Ig;"
  done
  for ((i = 0; i < ${#files[@]} && i < 4; i++)); do
    printf '%s' "$sep"
    sed "$script" "${files[$i]}"
  done
}

case "$target" in
keld)
  count=0
  for casedir in "$root"/tests/e2e/*/*/; do
    [ -d "$casedir/in" ] && [ -f "$casedir/args" ] || continue
    [ -f "$casedir/prog" ] && [ "$(tr -d ' \n' < "$casedir/prog")" != keld ] && continue
    name=$(basename "$(dirname "$casedir")")_$(basename "$casedir")
    if keld_seed "$casedir/in" "$(cat "$casedir/args")" > "$out/$name" 2>/dev/null; then
      count=$((count + 1))
    else
      rm -f "$out/$name"
    fi
  done
  # The demo: DEMO.ASM with its include file.
  keld_seed "$root/examples" "DEMO.ASM" > "$out/examples_demo"
  count=$((count + 1))
  if [ -d "$root/fuzz/seeds/keld" ]; then
    for f in "$root"/fuzz/seeds/keld/*; do
      [ -f "$f" ] && cp "$f" "$out/seed_$(basename "$f")" && count=$((count + 1))
    done
  fi
  echo "$count seeds in $out"
  ;;
pcx)
  count=0
  while IFS= read -r -d '' f; do
    cp "$f" "$out/$(printf '%s' "${f#"$root"/}" | tr '/' '_')"
    count=$((count + 1))
  done < <(find "$root/tests" "$root/examples" -iname '*.pcx' -type f -print0)
  if [ -d "$root/fuzz/seeds/pcx" ]; then
    for f in "$root"/fuzz/seeds/pcx/*; do
      [ -f "$f" ] && cp "$f" "$out/seed_$(basename "$f")" && count=$((count + 1))
    done
  fi
  echo "$count seeds in $out"
  ;;
*)
  echo "usage: $0 keld|pcx OUTDIR" >&2
  exit 2
  ;;
esac
