#!/usr/bin/env python3
"""Programs that try every entry of a shipped profile at the edges of its
operand range, for keld and for an independent assembler, and the coverage
of the processor's documented opcodes.

usage: profile_peers.py CPU SRCDIR WORKDIR
Writes WORKDIR/CPU.asm (for keld) and WORKDIR/CPU.peer (for the peer) and
checks the profile against the documented opcodes of the processor, as the
tables below give them from its data sheet: every documented opcode has
exactly one entry, of the documented length and operand, under the name that
the naming rule gives it, and the profile has no other entry. Exit status 1
with the differences on stderr when the profile does not match.
"""
import os
import sys

# ------------------------------------------------------------------ 8080/8085
# The Intel 8080 opcode map (8080 Microcomputer Systems User's Manual): the
# instruction as the data sheet writes it, its opcode, and its operand:
# None, "d8" (byte) or "d16" (word).
REGS = "B C D E H L M A".split()
PAIRS = "B D H SP".split()


def i8080_table():
    t = {}
    for d, rd in enumerate(REGS):
        for s, rs in enumerate(REGS):
            if rd == "M" and rs == "M":
                continue
            t[0x40 + 8 * d + s] = ("MOV %s,%s" % (rd, rs), None)
        t[0x06 + 8 * d] = ("MVI " + rd, "d8")
        t[0x04 + 8 * d] = ("INR " + rd, None)
        t[0x05 + 8 * d] = ("DCR " + rd, None)
    t[0x76] = ("HLT", None)
    for i, op in enumerate("ADD ADC SUB SBB ANA XRA ORA CMP".split()):
        for s, rs in enumerate(REGS):
            t[0x80 + 8 * i + s] = (op + " " + rs, None)
    for i, op in enumerate("ADI ACI SUI SBI ANI XRI ORI CPI".split()):
        t[0xC6 + 8 * i] = (op, "d8")
    for p, rp in enumerate(PAIRS):
        t[0x01 + 16 * p] = ("LXI " + rp, "d16")
        t[0x03 + 16 * p] = ("INX " + rp, None)
        t[0x09 + 16 * p] = ("DAD " + rp, None)
        t[0x0B + 16 * p] = ("DCX " + rp, None)
    for code, text in [(0x02, "STAX B"), (0x12, "STAX D"), (0x0A, "LDAX B"), (0x1A, "LDAX D")]:
        t[code] = (text, None)
    for code, text in [(0x22, "SHLD"), (0x2A, "LHLD"), (0x32, "STA"), (0x3A, "LDA"),
                       (0xC3, "JMP"), (0xCD, "CALL")]:
        t[code] = (text, "d16")
    for code, text in [(0x07, "RLC"), (0x0F, "RRC"), (0x17, "RAL"), (0x1F, "RAR"), (0x27, "DAA"),
                       (0x2F, "CMA"), (0x37, "STC"), (0x3F, "CMC"), (0x00, "NOP"), (0xC9, "RET"),
                       (0xE3, "XTHL"), (0xE9, "PCHL"), (0xEB, "XCHG"), (0xF9, "SPHL"),
                       (0xF3, "DI"), (0xFB, "EI")]:
        t[code] = (text, None)
    for p, rp in enumerate("B D H PSW".split()):
        t[0xC1 + 16 * p] = ("POP " + rp, None)
        t[0xC5 + 16 * p] = ("PUSH " + rp, None)
    for c, cc in enumerate("NZ Z NC C PO PE P M".split()):
        t[0xC2 + 8 * c] = ("J" + cc, "d16")
        t[0xC4 + 8 * c] = ("C" + cc, "d16")
        t[0xC0 + 8 * c] = ("R" + cc, None)
    for n in range(8):
        t[0xC7 + 8 * n] = ("RST %d" % n, None)
    t[0xDB] = ("IN", "d8")
    t[0xD3] = ("OUT", "d8")
    return t


def i8085_table():
    t = i8080_table()
    t[0x20] = ("RIM", None)  # 8085 data sheet: read interrupt mask
    t[0x30] = ("SIM", None)  # set interrupt mask
    return t


def i8080_name(text):
    # The mnemonic, then each operand that is part of the opcode, with "_".
    return text.replace(" ", "_").replace(",", "_")


def z80_map(srcdir):
    m = {}
    for line in open(os.path.join(srcdir, "tests", "scripts", "i8080_to_z80.txt")):
        s = line.strip()
        if s and not s.startswith("#"):
            name, text = s.split(None, 1)
            m[name.upper()] = text
    return m


def i8080_programs(table, srcdir):
    zmap = z80_map(srcdir)
    keld, peer = [], []
    edges = {None: [None], "d8": [0, 1, 255], "d16": [0, 1, 65535]}
    for code in sorted(table):
        text, operand = table[code]
        name = i8080_name(text)
        for v in edges[operand]:
            keld.append(" %s" % name if v is None else " %s %d" % (name, v))
            if name in zmap:
                z = zmap[name].replace("{i}", str(v)).replace("{a}", "(%d)" % v if v is not None else "")
                peer.append(" " + z)
            else:  # RIM, SIM: the opcode of the data sheet
                peer.append(" defb %d" % code)
    keld.append(" END")
    return keld, peer


LENGTHS = {None: (1, 0), "d8": (2, 1), "d16": (3, 2)}

CPUS = {
    "8080": (i8080_table, i8080_name, LENGTHS, i8080_programs),
    "8085": (i8085_table, i8080_name, LENGTHS, i8080_programs),
}


def entries(path):
    out = []
    for line in open(path):
        s = line.rstrip("\n").upper().split(";")[0].split()
        if len(s) >= 4:
            out.append((s[0], int(s[1], 16), int(s[2], 16), int(s[3], 16)))
    return out


def main():
    cpu, srcdir, work = sys.argv[1:4]
    table_of, name_of, lengths, programs = CPUS[cpu]
    table = table_of()
    prof = entries(os.path.join(srcdir, "profiles", cpu + ".pro"))
    bad = []
    by_name = {}
    for m, c, d, f in prof:
        if m in by_name:
            bad.append("%s appears twice" % m)
        by_name[m] = (c, d, f)
    codes = [c for _, c, _, _ in prof]
    for code, (text, operand) in sorted(table.items()):
        name = name_of(text)
        want = (code,) + lengths[operand]
        if name not in by_name:
            bad.append("no entry %s for %02X (%s)" % (name, code, text))
        elif by_name[name] != want:
            bad.append("%s: code, data, form %s, documented %s" % (name, by_name[name], want))
        if codes.count(code) != 1:
            bad.append("opcode %02X (%s) has %d entries" % (code, text, codes.count(code)))
    documented = {name_of(text) for text, _ in table.values()}
    bad += ["%s is no documented instruction" % m for m in by_name if m not in documented]
    for b in bad:
        print("%s.pro: %s" % (cpu, b), file=sys.stderr)
    keld, peer = programs(table, srcdir)
    with open(os.path.join(work, cpu + ".asm"), "w") as f:
        f.write("\n".join(keld) + "\n")
    with open(os.path.join(work, cpu + ".peer"), "w") as f:
        f.write("\n".join(peer) + "\n")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
