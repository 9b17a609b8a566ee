#!/usr/bin/env bash
# Runs one end-to-end case against the built programs.
#
# usage: run_case.sh BINDIR CASEDIR
#
# A case directory holds:
#   args            the command-line arguments, split at white space
#   prog            optional: the program to run, "keld" (default) or "pcxconv"
#   env             optional: lines NAME=VALUE added to the environment
#   stdin           optional: the standard input (else it is empty)
#   in/             files copied into a fresh working directory first
#   expect/status   the exit status
#   expect/stdout, expect/stderr
#                   optional: the exact bytes of the stream; with the suffix
#                   .esc the text is read with printf %b escapes (\r, \n, \a, \f)
#   expect/files/   files that must exist afterwards with exactly these bytes;
#                   a name ending in .hex holds the bytes as hex pairs
#                   (white space between them, '#' starts a comment) for the
#                   file of the name without .hex
#   expect/absent   names, one a line, that must not exist afterwards
# Any other entry of expect/, and a .hex file with anything but pairs of hex
# digits, white space and comments, fails the case (a misspelt name would
# otherwise check nothing).
# The run sees SOURCE_DATE_EPOCH=920617449 (Fri Mar 05 07:04:09 1999 UTC) and a
# PATH of the system directories only, unless `env` says otherwise.
set -u
bindir=$(cd "$1" && pwd)
casedir=$(cd "$2" && pwd)
work=$(mktemp -d)
wants=$(mktemp -d)  # the bytes of the .hex files
trap 'rm -rf "$work" "$wants"' EXIT
fail=0
nwant=0
say() { printf '%s\n' "$*" >&2; }

[ -d "$casedir/in" ] && cp -R "$casedir/in/." "$work/"
prog=keld
[ -f "$casedir/prog" ] && prog=$(tr -d ' \n' < "$casedir/prog")
read -r -a args < <(cat "$casedir/args"; echo)

envs=(SOURCE_DATE_EPOCH=920617449 PATH=/usr/bin:/bin LC_ALL=C)
if [ -f "$casedir/env" ]; then
  while IFS= read -r l || [ -n "$l" ]; do
    [ -n "$l" ] && envs+=("${l//@WORK@/$work}")
  done < "$casedir/env"
fi
stdin=/dev/null
[ -f "$casedir/stdin" ] && stdin="$casedir/stdin"

(cd "$work" && env -i "${envs[@]}" "$bindir/$prog" "${args[@]}" < "$stdin" > "$work/.stdout" 2> "$work/.stderr")
status=$?

expected_status=$(tr -d ' \n' < "$casedir/expect/status")
if [ "$status" != "$expected_status" ]; then
  say "status: expected $expected_status, got $status"; fail=1
fi

# Writes the expected bytes of file $1 (raw or .esc) to stdout.
# An .esc file's own last line feed is not part of the stream.
expected_stream() {
  if [ -f "$1.esc" ]; then
    local text; text=$(cat "$1.esc"; echo x); text=${text%x}; text=${text%$'\n'}
    printf '%b' "$text"
  else
    cat "$1"
  fi
}
hex_to_bin() {
  local hex; hex=$(sed 's/#.*//' "$1" | tr -d ' \t\r\n')
  if [[ "$hex" == *[!0-9a-fA-F]* ]] || (( ${#hex} % 2 )); then
    say "${1#"$casedir/"}: not pairs of hex digits"; return 1
  fi
  printf '%b' "$(printf '%s' "$hex" | sed 's/../\\x&/g')"
}
dump() { od -An -tx1 -v "$1"; }

for e in "$casedir/expect"/*; do
  [ -e "$e" ] || continue
  case ${e##*/} in
    status|stdout|stdout.esc|stderr|stderr.esc|files|absent) ;;
    *) say "unknown entry in expect/: ${e##*/}"; fail=1 ;;
  esac
done

for s in stdout stderr; do
  if [ -f "$casedir/expect/$s" ] || [ -f "$casedir/expect/$s.esc" ]; then
    if ! cmp -s <(expected_stream "$casedir/expect/$s") "$work/.$s"; then
      say "$s differs:"; diff <(expected_stream "$casedir/expect/$s" | od -c) <(od -c "$work/.$s") | head -40 >&2; fail=1
    fi
  fi
done

if [ -d "$casedir/expect/files" ]; then
  while IFS= read -r -d '' f; do
    rel=${f#"$casedir/expect/files/"}
    if [[ "$rel" == *.hex ]]; then
      target="$work/${rel%.hex}"; want="$wants/$((++nwant))"
      hex_to_bin "$f" > "$want" || { fail=1; continue; }
    else
      target="$work/$rel"; want="$f"
    fi
    if [ ! -f "$target" ]; then
      say "missing file: ${target#"$work/"}"; fail=1
    elif ! cmp -s "$want" "$target"; then
      say "file ${target#"$work/"} differs:"
      diff <(dump "$want") <(dump "$target") | head -40 >&2; fail=1
    fi
  done < <(find "$casedir/expect/files" -type f -print0)
fi

if [ -f "$casedir/expect/absent" ]; then
  while IFS= read -r n; do
    [ -z "$n" ] && continue
    if [ -e "$work/$n" ]; then say "file should not exist: $n"; fail=1; fi
  done < "$casedir/expect/absent"
fi

if [ "$fail" != 0 ]; then
  say "--- stdout:"; head -c 2000 "$work/.stdout" | od -c | head -20 >&2
  say "--- stderr:"; head -c 2000 "$work/.stderr" >&2
  exit 1
fi
exit 0
