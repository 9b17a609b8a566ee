#!/usr/bin/env python3
"""Turns 8080 sources written for keld into Z80 sources for z80asm.

    keld_to_z80.py translate MAPFILE SOURCE      writes the z80asm source
    keld_to_z80.py allops PROFILE                writes a keld source that uses
                                                 every mnemonic of PROFILE once

Used by z80asm_check.sh: z80asm encodes the 8080's opcodes under Z80
mnemonics, so a program assembled by keld with examples/INTER.PRO and the
same program translated here and assembled by z80asm must give the same
image, byte for byte.

The translation does the work that z80asm cannot share with keld and leaves
the rest to z80asm:
  - macros are expanded here, with keld's rules (?1..?9 and ?0, @0..@9 local
    labels numbered across the program, quoted parameters);
  - INCLUDE files are read in place; END ends a file;
  - strings of DB/DW/DL/DF become lists of numbers (keld's escapes and
    doubled delimiters);
  - numbers in every radix and character constants become decimal numbers;
  - names are upper-cased (keld without -C) and given a prefix, so that no
    name can be taken for a Z80 register; a name given values by several
    SET or EQU statements gets one z80asm name per definition;
  - each mnemonic is replaced by its Z80 text from the map file.
The expressions keep their operators and their order, so that z80asm, whose
operators have the same precedence as keld's, evaluates them on its own.
keld's operators "%" and "!" have no z80asm equivalent and are refused.
Anything the translation does not understand stops it with a message and
exit status 2, so that a gap here never passes as a match.
"""

import os
import re
import struct
import sys

NAME_CHARS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789$.?@_")
BLANKS = " \t\n\v\f\r"


class TranslateError(Exception):
    pass


def fail(where, msg):
    raise TranslateError("%s: %s" % (where, msg))


def to_s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def word_at(text, i):
    """The word at i: characters 0x21..0x7E."""
    j = i
    while j < len(text) and 0x21 <= ord(text[j]) <= 0x7E:
        j += 1
    return text[i:j], j


def skip_blanks(text, i):
    while i < len(text) and text[i] in BLANKS:
        i += 1
    return i


def is_keyword(word, kw):
    return word.upper() == kw


# ---------------------------------------------------------------- numbers

def read_number(text, i, where):
    """keld's numeric constant at text[i] (a digit): returns (value, end)."""
    j = i
    suffix = None
    while j < len(text):
        c = text[j].upper()
        if c == "H":
            suffix = "H"
            break
        if c in "OQ":
            suffix = "O"
            break
        if c == "R":
            suffix = "R"
            break
        if c == "B":
            nxt = text[j + 1].upper() if j + 1 < len(text) else ""
            if nxt and (nxt in "0123456789ABCDEF" or nxt in "HQO"):
                j += 1
                continue
            suffix = "B"
            break
        if c in "0123456789ABCDEF.":
            j += 1
            continue
        break
    digits = text[i:j]
    end = j + 1 if suffix else j
    try:
        if suffix == "H":
            v = int(digits, 16)
        elif suffix == "O":
            v = int(digits, 8)
            if v > 0xFFFF:
                fail(where, "octal constant beyond 16 bits: " + digits)
            v = v - 0x10000 if v & 0x8000 else v
        elif suffix == "B":
            v = int(digits, 2)
        elif suffix == "R":
            v = struct.unpack("<i", struct.pack("<f", float(digits)))[0]
        else:
            v = int(digits, 10)
    except ValueError:
        fail(where, "bad number: " + text[i:end])
    if v > 0xFFFFFFFF:
        fail(where, "number beyond 32 bits: " + text[i:end])
    return to_s32(v), end


# ---------------------------------------------------------------- translator

class Translator:
    def __init__(self, mapfile):
        self.map = {}
        with open(mapfile) as f:
            for n, raw in enumerate(f, 1):
                s = raw.strip()
                if not s or s.startswith("#"):
                    continue
                parts = s.split(None, 1)
                if len(parts) != 2:
                    fail("%s:%d" % (mapfile, n), "expected a mnemonic and its Z80 text")
                self.map[parts[0].upper()] = parts[1]
        self.macros = {}        # name -> list of body lines
        self.mlnext = 0         # last local-label number given out
        self.defcount = {}      # SET/EQU name -> number of definitions in the program
        self.version = {}       # SET/EQU name -> definitions met so far
        self.out = []
        self.counting = False   # first walk: only count the SET/EQU definitions

    # -- names and expressions

    def z80_name(self, name, where):
        name = name[:32].upper()
        z = "k_" + name.replace("@", "_at_").replace("$", "_d_").replace("?", "_q_")
        count = self.defcount.get(name, 0)
        if count > 1:
            # keld's pass 2 sees the last value of pass 1 before the first definition
            v = self.version.get(name, 0) or count
            z += "__%d" % v
        return z

    def expression(self, text, where):
        """Translates one keld expression (the text of one operand)."""
        out = []
        i = 0
        n = len(text)
        while True:
            i = skip_blanks(text, i)
            if i >= n:
                break
            c = text[i]
            two = text[i:i + 2]
            if two in ("==", "!=", "<=", ">=", "<<", ">>"):
                out.append(two)
                i += 2
            elif c in "|^&+-*/~()<>":
                out.append(c)
                i += 1
            elif c in "%!":
                fail(where, "operator %s has no z80asm equivalent" % c)
            elif c in "'\"" and i + 2 < n and text[i + 2] == c:
                out.append(str(ord(text[i + 1]) & 0xFF))
                i += 3
            elif c.isdigit():
                v, i = read_number(text, i, where)
                out.append("(%d)" % v if v < 0 else str(v))
            elif c == "$" and (i + 1 >= n or text[i + 1] not in NAME_CHARS):
                out.append("$")
                i += 1
            elif c in NAME_CHARS:
                j = i
                while j < n and text[j] in NAME_CHARS:
                    j += 1
                if j < n and text[j] == "#":
                    fail(where, "external references are not translated")
                out.append(self.z80_name(text[i:j], where))
                i = j
            else:
                fail(where, "character %r in an expression" % c)
        return " ".join(out) if out else "0"

    def operands(self, text):
        """Splits an operand field at the commas that end expressions."""
        items = []
        cur = ""
        i = 0
        while i < len(text):
            c = text[i]
            if c in "'\"" and i + 2 < len(text) and text[i + 2] == c:
                cur += text[i:i + 3]
                i += 3
                continue
            if c == ",":
                items.append(cur)
                cur = ""
            else:
                cur += c
            i += 1
        items.append(cur)
        return items

    # -- data

    def string_item(self, text, i):
        """keld's string item at text[i] (the delimiter): (codes, end)."""
        delim = text[i]
        i += 1
        codes = []
        buf = list(text)
        while True:
            if i >= len(buf) or buf[i] in "\n;":
                return codes, i
            c = buf[i]
            if c == delim:
                if i + 1 < len(buf) and buf[i + 1] == delim:
                    i += 1
                else:
                    return codes, i + 1
            elif c == "\\":
                if i + 1 >= len(buf) or buf[i + 1] == "\n":
                    return codes, i + 1
                nxt = buf[i + 1]
                i += 1
                if nxt == "n":
                    buf[i] = "\n"
                elif nxt == "r":
                    buf[i] = "\r"
                elif nxt in "t\\":
                    buf[i] = "\t"
                else:
                    i += 1
                    if i >= len(buf) or buf[i] == "\n":
                        return codes, i
            b = ord(buf[i]) & 0xFF
            codes.append(b - 256 if b & 0x80 else b)
            i += 1

    def data(self, size, text, where):
        items = []          # z80asm expressions, one per keld data item
        i = 0
        while i < len(text):
            c = text[i]
            if c in BLANKS or c == ",":
                i += 1
            elif c in "'\"":
                codes, i = self.string_item(text, i)
                items += [str(v) for v in codes]
            else:
                j = text.find(",", i)
                j = len(text) if j < 0 else j
                items.append(self.expression(text[i:j], where))
                i = j + 1
        for k in range(0, len(items), 8):
            chunk = items[k:k + 8]
            if size == 1:
                # "0+" keeps z80asm from taking a leading parenthesis for more
                # than grouping; it changes no value
                self.emit(" defb " + ", ".join("0+" + e if e.startswith("(") else e
                                               for e in chunk))
            elif size == 2:
                self.emit(" defw " + ", ".join("(%s) & 65535" % e for e in chunk))
            else:
                self.emit(" defw " + ", ".join("(%s) & 65535, ((%s) >> 16) & 65535" % (e, e)
                                               for e in chunk))

    # -- statements

    def emit(self, s):
        if not self.counting:
            self.out.append(s)

    def define(self, name, expr_text, where):
        name = name[:32].upper()
        if self.counting:
            self.defcount[name] = self.defcount.get(name, 0) + 1
            return
        value = self.expression(expr_text, where)    # with the earlier version
        self.version[name] = self.version.get(name, 0) + 1
        self.emit("%s: equ %s" % (self.z80_name(name, where), value))

    def statement(self, text, where):
        """One ordinary statement (no macro line). Returns True at END."""
        body = strip_comment(text)
        i = skip_blanks(body, 0)
        m = re.match(r"([A-Za-z$.?@_][A-Za-z0-9$.?@_]*)(::?)", body[i:])
        if m:
            self.emit("%s:" % self.z80_name(m.group(1), where))
            i = skip_blanks(body, i + m.end())
        word, j = word_at(body, i)
        rest = body[skip_blanks(body, j):]
        if not word:
            return False
        if not m:
            second, _ = word_at(rest, 0)
            if second.upper() in ("SET", "EQU"):
                operand = rest[len(second):].strip()
                self.define(word, operand, where)
                return False
        op = word.upper()
        if op in self.map:
            self.instruction(op, rest, where)
        elif op in ("DB", "DW", "DL", "DF"):
            self.data({"DB": 1, "DW": 2}.get(op, 4), rest, where)
        elif op == "DS":
            self.emit(" defs %s" % self.expression(rest, where))
        elif op == "END":
            return True
        elif op in ("SET", "EQU"):
            fail(where, "%s without a name" % op)
        else:
            fail(where, "no translation for the operation " + word)
        return False

    def instruction(self, op, rest, where):
        template = self.map[op]
        ops = self.operands(rest) if rest.strip() else []
        if "{i}" in template or "{a}" in template:
            if len(ops) > 1:
                fail(where, "more than one operand")
            e = self.expression(ops[0], where) if ops else "0"
            text = template.replace("{i}", "0+(%s)" % e).replace("{a}", e)
        else:
            if ops:
                fail(where, "operand given to %s, which takes none" % op)
            text = template
        self.emit(" " + text)

    # -- macros

    def parameters(self, text):
        """keld's parameters of an invocation (text after the macro name)."""
        params = []
        i = skip_blanks(text, 0)
        if i < len(text) and text[i] == ",":
            i += 1
        for _ in range(10):
            i = skip_blanks(text, i)
            if i >= len(text) or text[i] in "\n;,":
                params.append(None)
            else:
                p = ""
                while i < len(text) and text[i] not in "\n;,":
                    c = text[i]
                    if c in "'\"":
                        i += 1
                        while i < len(text) and text[i] not in "\n;":
                            if text[i] == c:
                                if i + 1 < len(text) and text[i + 1] == c:
                                    p += c
                                    i += 2
                                    continue
                                i += 1
                                break
                            p += text[i]
                            i += 1
                        continue
                    p += c
                    i += 1
                params.append(p)
            if i < len(text) and text[i] == ",":
                i += 1
        if i < len(text) and text[i] not in "\n;":
            raise TranslateError("more than ten parameters")
        return params

    def replace(self, line, params, mlnbr):
        out = ""
        i = 0
        while i < len(line):
            c = line[i]
            if c == "?" and i + 1 < len(line) and line[i + 1].isdigit():
                k = int(line[i + 1])
                p = params[9 if k == 0 else k - 1]
                out += p or ""
                i += 2
            elif c == "@" and i + 1 < len(line) and line[i + 1].isdigit():
                d = int(line[i + 1])
                if mlnbr[d] == 0:
                    self.mlnext += 1
                    mlnbr[d] = self.mlnext
                out += "@%d" % mlnbr[d]
                i += 2
            else:
                out += c
                i += 1
        return out

    # -- files

    def run_file(self, path, where_from):
        try:
            f = open_dos(path)
        except OSError:
            fail(where_from, "cannot open " + path)
        with f:
            lines = f.read().split("\n")
        recording = None
        n = 0
        for raw in lines:
            n += 1
            where = "%s(%d)" % (path, n)
            line = raw.rstrip("\r") + "\n"
            first, second, label = fields(line)
            if recording is not None:
                if is_keyword(second or "", "ENDM") or is_keyword(first or "", "ENDM"):
                    recording = None
                else:
                    recording.append(line)
                continue
            if is_keyword(second or "", "MACRO") and not label:
                recording = []
                # the first definition of a name stays in force
                self.macros.setdefault(first.upper(), recording)
                continue
            if is_keyword(first or "", "MACRO"):
                fail(where, "MACRO without a name")
            if (first or "").upper() == "ENDM":
                continue
            name = None
            if label and second and second.upper() in self.macros:
                name = second
            elif not label and first and first.upper() in self.macros:
                name = first
            elif not label and second and second.upper() in self.macros:
                fail(where, "name in front of a macro invocation")
            if name is not None:
                if label:
                    self.emit("%s:" % self.z80_name(label, where))
                tail = line[line.upper().index(name.upper()) + len(name):]
                try:
                    params = self.parameters(tail)
                except TranslateError as e:
                    fail(where, str(e))
                mlnbr = [0] * 10
                ended = False
                for k, body in enumerate(self.macros[name.upper()], 1):
                    text = self.replace(body, params, mlnbr)
                    f1, f2, _ = fields(text)
                    if is_keyword(f1 or "", "MACRO") or is_keyword(f2 or "", "MACRO"):
                        fail(where, "MACRO inside a macro body")
                    if self.statement(text, "%s, line %d of macro %s" % (where, k, name)):
                        ended = True
                if ended:
                    return
                continue
            if first and first.upper() == "INCLUDE" and not label:
                incname = re.match(r"[^\s;\x00-\x1f\x7f-\uffff]*", second_text(line)).group(0)
                self.run_file(incname, where)
                continue
            if self.statement(line, where):
                return
        fail(path, "file ends before END")


def fields(line):
    """(first word, second word, label name) of a line, comments removed."""
    body = strip_comment(line)
    i = skip_blanks(body, 0)
    m = re.match(r"([A-Za-z$.?@_][A-Za-z0-9$.?@_]*)(::?)", body[i:])
    label = None
    if m:
        label = m.group(1)
        i = skip_blanks(body, i + m.end())
    w1, j = word_at(body, i)
    w2, _ = word_at(body, skip_blanks(body, j))
    if label:
        return w1 or None, w1 or None, label
    return w1 or None, w2 or None, None


def second_text(line):
    i = skip_blanks(line, 0)
    _, j = word_at(line, i)
    return line[skip_blanks(line, j):]


def strip_comment(line):
    """The statement text: up to the line feed or the first ';' that is not a
    character constant."""
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\n":
            return line[:i]
        if c in "'\"" and i + 2 < len(line) and line[i + 2] == c and line[i + 1] == ";":
            i += 3
            continue
        if c == ";":
            return line[:i]
        i += 1
    return line


def open_dos(path):
    """Opens a file by its name, ignoring the case of letters as keld does."""
    if os.path.exists(path):
        return open(path, encoding="latin-1", newline="")
    d = os.path.dirname(path) or "."
    base = os.path.basename(path)
    for e in os.listdir(d):
        if e.upper() == base.upper():
            return open(os.path.join(d, e), encoding="latin-1", newline="")
    raise OSError(path)


def profile_entries(path):
    """The entries of a profile file: (mnemonic, code, data, form), with the
    loader's rules for comments and fields."""
    entries = []
    with open(path, encoding="latin-1") as f:
        for raw in f:
            s = raw.rstrip("\n").upper().split(";", 1)[0].lstrip(" ")
            if not s:
                continue
            parts = s.split(" ")
            parts = [p for p in parts[:-1] if p] if not s.endswith(" ") else [p for p in parts if p]
            if len(parts) < 4:
                break
            entries.append((parts[0], int(parts[1], 16), int(parts[2], 16), int(parts[3], 16)))
    return entries


def allops(profile):
    """A keld source with every mnemonic of the profile once, with operands
    that differ from one instruction to the next."""
    lines = ["; every mnemonic of %s once" % os.path.basename(profile)]
    for k, (mn, code, data, form) in enumerate(profile_entries(profile)):
        if form == 1:
            lines.append("        %-10s 0%02XH" % (mn, (k * 37 + 5) & 0xFF))
        elif form == 2:
            lines.append("        %-10s 0%04XH" % (mn, (k * 0x1357 + 0x0102) & 0xFFFF))
        else:
            lines.append("        " + mn)
    lines.append("        END")
    return "\n".join(lines) + "\n"


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "allops":
            sys.stdout.write(allops(argv[2]))
            return 0
        if len(argv) == 4 and argv[1] == "translate":
            t = Translator(argv[2])
            t.counting = True
            t.run_file(argv[3], "command line")
            t.counting = False
            t.macros = {}
            t.mlnext = 0
            t.run_file(argv[3], "command line")
            sys.stdout.write("\n".join(t.out) + "\n")
            return 0
    except TranslateError as e:
        sys.stderr.write("keld_to_z80: %s\n" % e)
        return 2
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
