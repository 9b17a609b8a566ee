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


# ----------------------------------------------------------------------- 6502
# The MOS 6502 (NMOS) instruction set (MCS6500 Microcomputer Family
# Programming Manual, appendix B): for every mnemonic its addressing modes and
# their opcodes. Modes: imp, A (accumulator), # (immediate), zp, zp,X, zp,Y,
# abs, abs,X, abs,Y, (abs), (zp,X), (zp),Y, rel.
M6502 = {
    "ADC": {"#": 0x69, "zp": 0x65, "zp,X": 0x75, "abs": 0x6D, "abs,X": 0x7D, "abs,Y": 0x79, "(zp,X)": 0x61, "(zp),Y": 0x71},
    "AND": {"#": 0x29, "zp": 0x25, "zp,X": 0x35, "abs": 0x2D, "abs,X": 0x3D, "abs,Y": 0x39, "(zp,X)": 0x21, "(zp),Y": 0x31},
    "ASL": {"A": 0x0A, "zp": 0x06, "zp,X": 0x16, "abs": 0x0E, "abs,X": 0x1E},
    "BCC": {"rel": 0x90}, "BCS": {"rel": 0xB0}, "BEQ": {"rel": 0xF0}, "BMI": {"rel": 0x30},
    "BNE": {"rel": 0xD0}, "BPL": {"rel": 0x10}, "BVC": {"rel": 0x50}, "BVS": {"rel": 0x70},
    "BIT": {"zp": 0x24, "abs": 0x2C},
    "BRK": {"imp": 0x00},
    "CLC": {"imp": 0x18}, "CLD": {"imp": 0xD8}, "CLI": {"imp": 0x58}, "CLV": {"imp": 0xB8},
    "CMP": {"#": 0xC9, "zp": 0xC5, "zp,X": 0xD5, "abs": 0xCD, "abs,X": 0xDD, "abs,Y": 0xD9, "(zp,X)": 0xC1, "(zp),Y": 0xD1},
    "CPX": {"#": 0xE0, "zp": 0xE4, "abs": 0xEC},
    "CPY": {"#": 0xC0, "zp": 0xC4, "abs": 0xCC},
    "DEC": {"zp": 0xC6, "zp,X": 0xD6, "abs": 0xCE, "abs,X": 0xDE},
    "DEX": {"imp": 0xCA}, "DEY": {"imp": 0x88},
    "EOR": {"#": 0x49, "zp": 0x45, "zp,X": 0x55, "abs": 0x4D, "abs,X": 0x5D, "abs,Y": 0x59, "(zp,X)": 0x41, "(zp),Y": 0x51},
    "INC": {"zp": 0xE6, "zp,X": 0xF6, "abs": 0xEE, "abs,X": 0xFE},
    "INX": {"imp": 0xE8}, "INY": {"imp": 0xC8},
    "JMP": {"abs": 0x4C, "(abs)": 0x6C},
    "JSR": {"abs": 0x20},
    "LDA": {"#": 0xA9, "zp": 0xA5, "zp,X": 0xB5, "abs": 0xAD, "abs,X": 0xBD, "abs,Y": 0xB9, "(zp,X)": 0xA1, "(zp),Y": 0xB1},
    "LDX": {"#": 0xA2, "zp": 0xA6, "zp,Y": 0xB6, "abs": 0xAE, "abs,Y": 0xBE},
    "LDY": {"#": 0xA0, "zp": 0xA4, "zp,X": 0xB4, "abs": 0xAC, "abs,X": 0xBC},
    "LSR": {"A": 0x4A, "zp": 0x46, "zp,X": 0x56, "abs": 0x4E, "abs,X": 0x5E},
    "NOP": {"imp": 0xEA},
    "ORA": {"#": 0x09, "zp": 0x05, "zp,X": 0x15, "abs": 0x0D, "abs,X": 0x1D, "abs,Y": 0x19, "(zp,X)": 0x01, "(zp),Y": 0x11},
    "PHA": {"imp": 0x48}, "PHP": {"imp": 0x08}, "PLA": {"imp": 0x68}, "PLP": {"imp": 0x28},
    "ROL": {"A": 0x2A, "zp": 0x26, "zp,X": 0x36, "abs": 0x2E, "abs,X": 0x3E},
    "ROR": {"A": 0x6A, "zp": 0x66, "zp,X": 0x76, "abs": 0x6E, "abs,X": 0x7E},
    "RTI": {"imp": 0x40}, "RTS": {"imp": 0x60},
    "SBC": {"#": 0xE9, "zp": 0xE5, "zp,X": 0xF5, "abs": 0xED, "abs,X": 0xFD, "abs,Y": 0xF9, "(zp,X)": 0xE1, "(zp),Y": 0xF1},
    "SEC": {"imp": 0x38}, "SED": {"imp": 0xF8}, "SEI": {"imp": 0x78},
    "STA": {"zp": 0x85, "zp,X": 0x95, "abs": 0x8D, "abs,X": 0x9D, "abs,Y": 0x99, "(zp,X)": 0x81, "(zp),Y": 0x91},
    "STX": {"zp": 0x86, "zp,Y": 0x96, "abs": 0x8E},
    "STY": {"zp": 0x84, "zp,X": 0x94, "abs": 0x8C},
    "TAX": {"imp": 0xAA}, "TAY": {"imp": 0xA8}, "TSX": {"imp": 0xBA}, "TXA": {"imp": 0x8A},
    "TXS": {"imp": 0x9A}, "TYA": {"imp": 0x98},
}
# The operand a mode takes, and keld's spelling of the mode.
M6502_OPERAND = {"imp": None, "A": None, "#": "d8", "zp": "d8", "zp,X": "d8", "zp,Y": "d8", "abs": "d16",
                 "abs,X": "d16", "abs,Y": "d16", "(abs)": "d16", "(zp,X)": "d8", "(zp),Y": "d8", "rel": "rel"}
M6502_SUFFIX = {"imp": "", "A": "_A", "#": "_IMM", "zp": "_ZP", "zp,X": "_ZP_X", "zp,Y": "_ZP_Y", "abs": "",
                "abs,X": "_X", "abs,Y": "_Y", "(abs)": "_IND", "(zp,X)": "_IX", "(zp),Y": "_IY", "rel": ""}


def m6502_table():
    t = {}
    for mnemonic, modes in M6502.items():
        for mode, code in modes.items():
            assert code not in t, "%02X twice" % code
            t[code] = ("%s %s" % (mnemonic, mode), M6502_OPERAND[mode])
    assert len(t) == 151, len(t)
    return t


def m6502_name(text):
    mnemonic, mode = text.split(" ", 1)
    return mnemonic + M6502_SUFFIX[mode]


# How xa65 writes each mode; "!" makes an address absolute also where it
# would fit in the zero page. A branch's target is given relative to the
# branch itself ("*" there, "$" for keld): *+129 is the farthest forward
# (127 after the two bytes), *-126 the farthest back (-128).
XA_MODE = {"imp": "{m}", "A": "{m}", "#": "{m} #{v}", "zp": "{m} {v}", "zp,X": "{m} {v},x",
           "zp,Y": "{m} {v},y", "abs": "{m} !{v}", "abs,X": "{m} !{v},x", "abs,Y": "{m} !{v},y",
           "(abs)": "{m} ({v})", "(zp,X)": "{m} ({v},x)", "(zp),Y": "{m} ({v}),y", "rel": "{m} *{v}"}
# The same in ca65's syntax, where "a:" makes an address absolute.
CA65_MODE = dict(XA_MODE, **{"A": "{m} a", "abs": "{m} a:{v}", "abs,X": "{m} a:{v},x",
                              "abs,Y": "{m} a:{v},y"})
# Where the branches lie: far enough from address 0 that a branch back
# never reaches below it.
M6502_PAD = 256


def m6502_xa(table, srcdir):
    return m65xx_programs(table, XA_MODE, ".dsb %d,0" % M6502_PAD)


def m6502_ca65(table, srcdir):
    keld, peer = m65xx_programs(table, CA65_MODE, ".res %d,0" % M6502_PAD)
    return keld, ['.setcpu "6502"'] + peer


M6502_LENGTHS = {None: (1, 0), "d8": (2, 1), "d16": (3, 2), "rel": (0x42, 1)}


# ---------------------------------------------------------------------- 65C02
# What the WDC W65C02S adds to the 6502 (W65C02S data sheet, the opcode
# matrix and the table of instructions by addressing mode), in the modes of
# M6502 and four more: (zp) zero page indirect, (abs,X) absolute indexed
# indirect, "bit zp" the bit instructions RMB and SMB on a zero-page byte,
# and "bit zp,rel" BBR and BBS, a zero-page byte and a branch. The bit
# number is the last character of the mnemonic.
M65C02_ADDED = {
    "BRA": {"rel": 0x80},
    "PHX": {"imp": 0xDA}, "PHY": {"imp": 0x5A}, "PLX": {"imp": 0xFA}, "PLY": {"imp": 0x7A},
    "STZ": {"zp": 0x64, "zp,X": 0x74, "abs": 0x9C, "abs,X": 0x9E},
    "TRB": {"zp": 0x14, "abs": 0x1C},
    "TSB": {"zp": 0x04, "abs": 0x0C},
    "ORA": {"(zp)": 0x12}, "AND": {"(zp)": 0x32}, "EOR": {"(zp)": 0x52}, "ADC": {"(zp)": 0x72},
    "STA": {"(zp)": 0x92}, "LDA": {"(zp)": 0xB2}, "CMP": {"(zp)": 0xD2}, "SBC": {"(zp)": 0xF2},
    "BIT": {"#": 0x89, "zp,X": 0x34, "abs,X": 0x3C},
    "INC": {"A": 0x1A}, "DEC": {"A": 0x3A},
    "JMP": {"(abs,X)": 0x7C},
    "WAI": {"imp": 0xCB}, "STP": {"imp": 0xDB},
}
for _b in range(8):
    M65C02_ADDED["RMB%d" % _b] = {"bit zp": 0x07 + 0x10 * _b}
    M65C02_ADDED["SMB%d" % _b] = {"bit zp": 0x87 + 0x10 * _b}
    M65C02_ADDED["BBR%d" % _b] = {"bit zp,rel": 0x0F + 0x10 * _b}
    M65C02_ADDED["BBS%d" % _b] = {"bit zp,rel": 0x8F + 0x10 * _b}
M65C02_OPERAND = dict(M6502_OPERAND, **{"(zp)": "d8", "(abs,X)": "d16", "bit zp": "d8",
                                        "bit zp,rel": "zp,rel"})
M65C02_SUFFIX = dict(M6502_SUFFIX, **{"(zp)": "_IZ", "(abs,X)": "_IAX", "bit zp": "",
                                      "bit zp,rel": ""})


def m65c02_table():
    t = m6502_table()
    added = 0
    for mnemonic, modes in M65C02_ADDED.items():
        for mode, code in modes.items():
            assert code not in t, "%02X twice" % code
            assert mode not in M6502.get(mnemonic, {}), "%s %s twice" % (mnemonic, mode)
            t[code] = ("%s %s" % (mnemonic, mode), M65C02_OPERAND[mode])
            added += 1
    assert added == 61 and len(t) == 212, (added, len(t))
    return t


def m65c02_name(text):
    mnemonic, mode = text.split(" ", 1)
    if mode.startswith("bit "):  # RMB3 -> RMB_3
        return mnemonic[:-1] + "_" + mnemonic[-1]
    return mnemonic + M65C02_SUFFIX[mode]


# xa65 writes the bit number as an operand: rmb #3,zp, bbr #3,zp,target.
XA_65C02_MODE = dict(XA_MODE, **{"(zp)": "{m} ({v})", "(abs,X)": "{m} ({v},x)",
                                 "bit zp": "{n} #{b},{v}", "bit zp,rel": "{n} #{b},{v},*{r}"})
# ca65 joins it to the mnemonic, and takes no "a:" inside JMP (abs,X), which
# has no zero-page form. Its "*" in the branch operand of BBR and BBS is not
# the address of the instruction, so the target is written from a label on
# the instruction.
CA65_65C02_MODE = dict(CA65_MODE, **{"(zp)": "{m} ({v})", "(abs,X)": "{m} ({v},x)",
                                     "bit zp": "{m} {v}", "bit zp,rel": "L{i}: {m} {v},L{i}{r}"})


def m65xx_programs(table, peer_mode, pad):
    # The programs of the 6502 and the 65C02 (whose names include the
    # 6502's), the peer's in the syntax of `peer_mode` after `pad`. BBR and
    # BBS: every zero-page edge with the farthest targets forward (127 after
    # the three bytes) and back (-128).
    keld, peer = [" DS %d" % M6502_PAD], [pad]
    edges = {None: [None], "d8": [0, 1, 255], "d16": [0, 1, 65535], "rel": ["+129", "-126"],
             "zp,rel": [(z, r) for z in (0, 1, 255) for r in ("+130", "-125")]}
    for code in sorted(table):
        text, operand = table[code]
        mnemonic, mode = text.split(" ", 1)
        name = m65c02_name(text)
        for v in edges[operand]:
            if v is None:
                keld.append(" %s" % name)
            elif operand == "rel":
                keld.append(" %s $%s" % (name, v))
            elif operand == "zp,rel":
                keld.append(" %s %d,$%s" % (name, v[0], v[1]))
            else:
                keld.append(" %s %d" % (name, v))
            z, r = v if operand == "zp,rel" else (v, None)
            peer.append(" " + peer_mode[mode].format(m=mnemonic.lower(), n=mnemonic[:3].lower(),
                                                       b=mnemonic[-1], v=z, r=r, i=len(peer)))
    keld.append(" END")
    return keld, peer


def m65c02_xa(table, srcdir):
    return m65xx_programs(table, XA_65C02_MODE, ".dsb %d,0" % M6502_PAD)


def m65c02_ca65(table, srcdir):
    keld, peer = m65xx_programs(table, CA65_65C02_MODE, ".res %d,0" % M6502_PAD)
    return keld, ['.setcpu "65C02"'] + peer


M65C02_LENGTHS = dict(M6502_LENGTHS, **{"zp,rel": (0x43, 5)})


LENGTHS = {None: (1, 0), "d8": (2, 1), "d16": (3, 2)}

CPUS = {
    "8080": (i8080_table, i8080_name, LENGTHS, i8080_programs),
    "8085": (i8085_table, i8080_name, LENGTHS, i8080_programs),
    "6502": (m6502_table, m6502_name, M6502_LENGTHS, m6502_xa),
    # The same profile once more, in ca65's syntax for the second peer.
    "6502-ca65": (m6502_table, m6502_name, M6502_LENGTHS, m6502_ca65),
    "65c02": (m65c02_table, m65c02_name, M65C02_LENGTHS, m65c02_xa),
    "65c02-ca65": (m65c02_table, m65c02_name, M65C02_LENGTHS, m65c02_ca65),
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
    prof = entries(os.path.join(srcdir, "profiles", cpu.split("-")[0] + ".pro"))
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
