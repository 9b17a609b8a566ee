#!/usr/bin/env bash
# The shipped profiles against independent assemblers. For each processor,
# profile_peers.py checks that every opcode the data sheet documents has
# exactly one entry of its length and operand (its table is written from the
# data sheet, not from the profile) and writes a program that uses every
# entry with operands at the edges of their ranges (0, 1 and the largest;
# for a short branch the farthest forward and backward), once for keld and
# once in the peer's syntax. keld's image must equal the committed image
# peers/CPU.hex, which the peer made; where the peer is installed, its
# image of the day must equal it too, so the committed image cannot go stale.
#
#   8080, 8085   z80asm (Debian z80asm), through the opcodes' Z80 spelling;
#                RIM and SIM, which it does not know, by their opcodes
#   6502         xa65 (Debian xa65) and ca65 with ld65 (Debian cc65), each in
#                its own syntax ("6502-ca65" is the 6502 profile's program
#                for ca65); both must make the committed image peers/6502.hex
#   65c02        the same two: xa65 with -w, which it needs for WAI and STP
#                (its R65C02 opcodes, RMB, SMB, BBR and BBS among them, are
#                on by default), and ca65 with .setcpu "65C02"; both must
#                make peers/65c02.hex
#
# usage: profile_peers.sh BINDIR SRCDIR    (exit 0 pass, 77 skip: no python3)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash" "$@"
src=$(cd "$2" && pwd)
here="$src/tests/scripts"
command -v python3 > /dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
skipped=()

# The peer's image of CPU.peer as CPU.peer.bin; 2 when the peer is missing.
peer_image() {
  case $1 in
    8080 | 8085)
      command -v z80asm > /dev/null 2>&1 || return 2
      z80asm -o "$1.peer.bin" "$1.peer" 2> "$1.peer.err" ;;
    6502)
      command -v xa > /dev/null 2>&1 || return 2
      xa -o "$1.peer.bin" "$1.peer" 2> "$1.peer.err" ;;
    65c02)
      command -v xa > /dev/null 2>&1 || return 2
      xa -w -o "$1.peer.bin" "$1.peer" 2> "$1.peer.err" ;;
    6502-ca65 | 65c02-ca65)
      command -v ca65 > /dev/null 2>&1 && command -v ld65 > /dev/null 2>&1 || return 2
      ca65 -o "$1.o" "$1.peer" 2> "$1.peer.err" && ld65 -t none -o "$1.peer.bin" "$1.o" 2>> "$1.peer.err" ;;
  esac
}

for cpu in 8080 8085 6502 6502-ca65 65c02 65c02-ca65; do
  profile=${cpu%%-*}
  python3 -B "$here/profile_peers.py" "$cpu" "$src" . || { say "$cpu: the profile does not match the data sheet"; fail=1; }
  hexfixture "$here/peers/$profile.hex" > "$cpu.want"
  [ -s "$cpu.want" ] || { say "$cpu: no committed image peers/$profile.hex"; fail=1; continue; }
  env -i PATH=/usr/bin:/bin "$keld" --quiet --profile="$profile" "$cpu.asm" > "$cpu.out" 2>&1 \
    || { say "$cpu: keld failed: $(head -5 "$cpu.out")"; fail=1; }
  check "${cpu^^}.BIN" "$cpu.want" "$cpu: keld's image against the committed image"
  peer_image "$cpu"
  case $? in
    0) check "$cpu.peer.bin" "$cpu.want" "$cpu: the peer's image against the committed image" ;;
    2) skipped+=("$cpu's peer") ;;
    *) say "$cpu: the peer failed: $(head -5 "$cpu.peer.err")"; fail=1 ;;
  esac
done

[ "$fail" = 0 ] || exit 1
[ ${#skipped[@]} = 0 ] || echo "note: not installed, the committed images stand in: ${skipped[*]}"
echo "pass: every shipped profile covers its processor's documented opcodes and assembles as the peers do"
