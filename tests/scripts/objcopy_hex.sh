#!/usr/bin/env bash
# The manual's recipe for Intel HEX and S-records: objcopy reads the image
# as raw bytes and places them at the load address given. Records worked out
# by hand for the image 00 3E 07 loaded at 0100H. Skipped without objcopy.
#
# usage: objcopy_hex.sh BINDIR SRCDIR
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
command -v objcopy > /dev/null || { echo "objcopy not found: skipped"; exit 77; }

printf 'NOP 00 01 00 \nMVI_A 3E 02 01 \n' > INTER.PRO
printf ' NOP\n MVI_A 7\n END\n' > PROG.ASM
"$keld" --quiet PROG > /dev/null 2>&1 || { say "keld failed"; exit 1; }

objcopy -I binary -O ihex --change-addresses=0x0100 PROG.BIN PROG.HEX || fail=1
# A data record of 3 bytes at 0100H (checksum 100H - 49H), the start
# address record objcopy adds, the end record; lines end in CR LF.
printf ':03010000003E07B7\r\n:0400000300000100F8\r\n:00000001FF\r\n' > want
check PROG.HEX want "Intel HEX"

objcopy -I binary -O srec --change-addresses=0x0100 PROG.BIN PROG.S19 || fail=1
# After the S0 header (which holds the output's name): the S1 record of the
# 3 bytes at 0100H (checksum FFH - 4CH) and the S9 record with the start.
tail -n +2 PROG.S19 > got
printf 'S1060100003E07B3\r\nS9030100FB\r\n' > want
check got want "S-records"
head -c 2 PROG.S19 | grep -q S0 || { say "S-records: no S0 header"; fail=1; }
exit $fail
