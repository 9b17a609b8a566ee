#!/usr/bin/env bash
# SOURCE_DATE_EPOCH: a decimal number of seconds within the years 1970 to
# 9999 is the time of $DATE_TIME (and of the listing's header); any other
# value is reported on standard error, once, and the current time is used.
# Before, 67768036160140900 made the date code overflow (the sanitizer build
# stopped), and values such as a year past 9999 gave a longer text.
#
# usage: source_date_epoch.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
printf 'NOP 00 01 00 ;\n' > INTER.PRO
printf '\t$DATE_TIME\n\tEND\n' > A.ASM
warning=$'keld: warning: SOURCE_DATE_EPOCH is not a decimal number of seconds in the years 1970 to 9999; the current time is used\n'
run() { rm -f A.BIN; env -i "SOURCE_DATE_EPOCH=$1" PATH=/usr/bin:/bin "$keld" A > /dev/null 2> err; }

# Valid values: exactly their moment, no warning.
for c in '0=Thu Jan 01 00:00:00 1970' '920617449=Fri Mar 05 07:04:09 1999' \
         '253402300799=Fri Dec 31 23:59:59 9999' '0000000001=Thu Jan 01 00:00:01 1970'; do
  run "${c%%=*}"
  status=$?
  [ "$status" = 0 ] || { say "${c%%=*}: status $status"; fail=1; }
  { printf '%s' "${c#*=}"; printf '\0'; } > want
  check A.BIN want "${c%%=*}: image"
  printf '%s\n! No error detected' "$banner" > want
  check err want "${c%%=*}: standard error"
done

# Invalid values: the warning after the banner, then the current time (the
# year of the run, or the next one when the year turns meanwhile).
year=$(date +%Y)
for v in 67768036160140900 253402300800 -1 +5 ' 5' 12x 1.5 0x10 99999999999999999999999999999; do
  run "$v"
  status=$?
  [ "$status" = 0 ] || { say "'$v': status $status"; fail=1; }
  printf '%s%s\n! No error detected' "$banner" "$warning" > want
  check err want "'$v': standard error"
  text=$(tr '\0' '|' < A.BIN)
  if ! [[ "$text" =~ ^(Sun|Mon|Tue|Wed|Thu|Fri|Sat)\ [A-Z][a-z][a-z]\ [0-3][0-9]\ [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\ ([0-9]{4})\|$ ]] ||
     { [ "${BASH_REMATCH[2]}" != "$year" ] && [ "${BASH_REMATCH[2]}" != $((year + 1)) ]; }; then
    say "'$v': the image is not the current time: $text"; fail=1
  fi
done
exit $fail
