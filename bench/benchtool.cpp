// Benchmark helper for keld, built and used by bench/run.sh.
//
//   benchtool gen LINES DIR [code|data]
//       Writes DIR/PROG.ASM (a keld source for bench/INTER.PRO), DIR/gas.s
//       (the same program for GNU as, .code16) and DIR/fasm.asm (for fasm,
//       use16, format binary) that assemble to the same bytes. LINES is the
//       number of lines keld processes: source lines plus the lines that
//       macro replays produce (invocation, body and ENDM lines). The mix is
//       "code" (the default: instructions, a little data) or "data" (14%
//       data lines, 12% blank or comment lines, 2.6 operators and 1.5
//       numbers per line). DIR/info gets "lines source_lines labels
//       macro_calls bytes"; DIR/mix "source_lines data_lines
//       blank_or_comment_lines operators numbers" of PROG.ASM.
//
//   benchtool kind NAME LINES DIR
//       The three sources of a program of LINES lines of one kind (after
//       the constants and the data area that they use); `benchtool kinds`
//       lists the kinds, one a line: "name class text", the class being
//       quiet (blank or comment lines), data or code.
//
//   benchtool tiny DIR
//       The three sources of a program of 10 lines.
//
//   benchtool time RUNS DIR -- CMD_A ARGS... -- CMD_B ARGS... [-- CMD_C ...]
//       Runs the commands RUNS times each in DIR, in rounds whose order
//       alternates (A B C, C B A, A B C, ...), with standard input, output
//       and error on /dev/null, and prints the wall times in seconds:
//       "A t1 t2 ...", "B t1 t2 ...", ..., "median MED_A MED_B ...", then
//       "ratio MED_AB MED_BA [MED_AC MED_CA]": the medians of A/B and B/A
//       (and A/C, C/A) over the rounds, which a machine whose speed drifts
//       during the runs does not skew as it skews MED_A/MED_B.
//       Fails when a run does not end with status 0.
//
// The program is deterministic: the same LINES always gives the same files.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------- random

uint64_t rng_state = 0x9E3779B97F4A7C15ull;

uint32_t rnd32() {
    // xorshift64*
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return static_cast<uint32_t>((rng_state * 0x2545F4914F6CDD1Dull) >> 32);
}

// 0 .. n-1
uint32_t rnd(uint32_t n) { return n ? rnd32() % n : 0; }

bool chance(uint32_t percent) { return rnd(100) < percent; }

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// ---------------------------------------------------------------- numbers

// A number as keld reads it, in a radix picked at random; `bytewide` allows
// the binary form (kept short).
std::string knum(uint32_t v, bool bytewide) {
    switch (rnd(10)) {
    case 0:
    case 1:
    case 2:
    case 3: {  // hexadecimal, H suffix
        std::string h = fmt("%X", v);
        if (!(h[0] >= '0' && h[0] <= '9')) h = "0" + h;
        return h + (chance(20) ? "h" : "H");
    }
    case 4:
        if (bytewide) {  // binary, B suffix
            std::string b;
            uint32_t x = v;
            do {
                b.insert(b.begin(), char('0' + (x & 1)));
                x >>= 1;
            } while (x);
            return b + "B";
        }
        return fmt("%u", v);
    case 5:              // octal, Q or O suffix
        if (v < 0x8000)  // read as 16 bits, sign-extended
            return fmt("%o%c", v, chance(50) ? 'Q' : 'O');
        return fmt("%u", v);
    default: return fmt("%u", v);
    }
}

std::string gnum(uint32_t v) { return chance(50) ? fmt("%u", v) : fmt("0x%x", v); }

// ---------------------------------------------------------------- program state

const int NK = 48;  // EQU constants K0..K47
uint32_t kval[NK];
const int NV = 64;    // data words V0..V63, in the first bytes
const int NMSG = 16;  // strings MSG0..MSG15
const int NPORT = 4;  // EQU addresses PORT0..PORT3
uint32_t portval[NPORT];

// A forward label reference is written as this marker and the label number;
// the marker is replaced once the last label of its segment is known.
const char FWD = '\x01';

// fasm takes no label beyond 64 KiB in 16-bit code, so its source starts
// again at `org 0` once a segment holds SEGMENT bytes (between two
// statements). The labels that a statement refers to lie in its own
// segment, so that no relative operand and no label difference reaches
// across such a point; only the labels of the data area at the start are
// used everywhere, and they keep their addresses in every segment.
const long SEGMENT = 32768;

struct Out {
    std::string keld, gas, fasm;
    long lines = 0;                       // lines keld processes
    long srclines = 0;                    // lines of PROG.ASM
    long labels = 0;                      // Lk labels defined so far
    long calls = 0;                       // macro invocations
    long bytes = 0;                       // bytes of the image
    long locals = 0;                      // macro-local label numbers handed out
    long segbytes = 0;                    // o.bytes where the current segment began
    long seglabel = 0;                    // the number of its first label
    size_t segk = 0, segg = 0, segf = 0;  // where its text begins in keld, gas, fasm
} o;

// One source line in the three dialects.
void emit(const std::string &k, const std::string &g, const std::string &f, long bytes = 0) {
    o.keld += k;
    o.keld += '\n';
    o.gas += g;
    o.gas += '\n';
    o.fasm += f;
    o.fasm += '\n';
    o.lines++;
    o.srclines++;
    o.bytes += bytes;
}

std::string lower(const char *s) {
    std::string r = s;
    for (auto &c : r)
        c = char(tolower(static_cast<unsigned char>(c)));
    return r;
}

// Mnemonics are matched without regard to case; write some in lower case.
std::string mn(const char *m) { return chance(8) ? lower(m) : std::string(m); }

std::string ktab(const std::string &label, const std::string &rest) {
    std::string s = label;
    if (s.size() < 8)
        s.resize(8, ' ');
    else
        s += ' ';
    return s + rest;
}

// An operand or item as keld, GNU as and fasm write it.
struct Expr {
    std::string k, g, f;
};

// The share (percent) of immediates and items that are the longer
// expressions below; 0 in the code mix, which draws none.
uint32_t richpct = 0;

// A word expression of three to six operators.
Expr rich16() {
    int i = rnd(NK), j = rnd(NK);
    uint32_t c = 1 + rnd(200);
    switch (rnd(4)) {
    case 0:
        return {fmt("(K%d+K%d)/2+%s", i, j, knum(c, false).c_str()), fmt("((K%d+K%d)/2+%u)", i, j, c),
                fmt("((KK%d+KK%d)/2+%u)", i, j, c)};
    case 1:
        return {fmt("(K%d*3+K%d)&0FFFFH", i, j), fmt("((K%d*3+K%d)&0xffff)", i, j),
                fmt("((KK%d*3+KK%d) and 0xffff)", i, j)};
    case 2:
        return {fmt("K%d/4+%s*2", i, knum(c, false).c_str()), fmt("(K%d/4+%u*2)", i, c),
                fmt("(KK%d/4+%u*2)", i, c)};
    default:
        return {fmt("(K%d>>2)+(K%d>>3)", i, j), fmt("((K%d>>2)+(K%d>>3))", i, j),
                fmt("((KK%d shr 2)+(KK%d shr 3))", i, j)};
    }
}

// A byte expression of two to four operators.
Expr rich8() {
    int i = rnd(NK);
    uint32_t c = 1 + rnd(100);
    switch (rnd(3)) {
    case 0:
        return {fmt("(K%d+%s)&0FFH", i, knum(c, true).c_str()), fmt("((K%d+%u)&0xff)", i, c),
                fmt("((KK%d+%u) and 0xff)", i, c)};
    case 1:
        return {fmt("K%d/%u&0FFH", i, c), fmt("((K%d/%u)&0xff)", i, c), fmt("((KK%d/%u) and 0xff)", i, c)};
    default: return {fmt("K%d>>8&3FH", i), fmt("((K%d>>8)&0x3f)", i), fmt("((KK%d shr 8) and 0x3f)", i)};
    }
}

// fasm reserves K0..K7 (mask registers): its constants are KK0, KK1, ...
std::string kk(int i) { return fmt("KK%d", i); }

// A byte-sized immediate.
Expr imm8() {
    if (richpct && chance(richpct)) return rich8();
    switch (rnd(6)) {
    case 0: {  // EQU constant, masked
        int i = rnd(NK);
        return {fmt("K%d&0FFH", i), fmt("(K%d&0xff)", i), fmt("(KK%d and 0xff)", i)};
    }
    case 1: {  // a character constant
        char c = char('A' + rnd(26));
        return {fmt("'%c'", c), fmt("%d", c), fmt("%d", c)};
    }
    case 2: {
        int i = rnd(NK);
        return {fmt("K%d>>8", i), fmt("(K%d>>8)", i), fmt("(KK%d shr 8)", i)};
    }
    default: {
        uint32_t v = rnd(256);
        std::string k = knum(v, true), g = gnum(v);
        return {k, g, g};
    }
    }
}

// A word-sized immediate (0..65535).
Expr imm16() {
    if (richpct && chance(richpct)) return rich16();
    switch (rnd(10)) {
    case 0: {
        int i = rnd(NK);
        return {fmt("K%d", i), fmt("K%d", i), kk(i)};
    }
    case 1: {
        int i = rnd(NK);
        uint32_t c = rnd(4096);
        return {fmt("K%d+%s", i, knum(c, false).c_str()), fmt("(K%d+%u)", i, c), fmt("(KK%d+%u)", i, c)};
    }
    case 2: {
        int i = rnd(NK), j = rnd(NK);
        return {fmt("(K%d+K%d)/2", i, j), fmt("((K%d+K%d)/2)", i, j), fmt("((KK%d+KK%d)/2)", i, j)};
    }
    case 3: {
        int i = rnd(NK);
        return {fmt("K%d*2-1", i), fmt("(K%d*2-1)", i), fmt("(KK%d*2-1)", i)};
    }
    case 4: {
        int i = rnd(NK);
        return {fmt("~K%d&0FFFFH", i), fmt("((~K%d)&0xffff)", i), fmt("((not KK%d) and 0xffff)", i)};
    }
    case 5: {  // comparisons give 1 or 0
        int i = rnd(NK), j = rnd(NK);
        uint32_t v = (kval[i] < kval[j]) + 100;
        return {fmt("(K%d<K%d)+100", i, j), fmt("%u", v), fmt("%u", v)};
    }
    case 6: {  // an address in the data area
        int i = rnd(NV);
        return {fmt("V%d", i), fmt("V%d", i), fmt("V%d", i)};
    }
    case 7: {
        int i = rnd(NMSG);
        return {fmt("MSG%d", i), fmt("MSG%d", i), fmt("MSG%d", i)};
    }
    default: {
        uint32_t v = rnd(65536);
        std::string k = knum(v, false), g = gnum(v);
        return {k, g, g};
    }
    }
}

// A label near the current one in its segment: backward, or forward (a marker).
std::string nearlabel() {
    long have = o.labels - o.seglabel;
    if (have > 0 && chance(50)) {
        long back = 1 + rnd(have < 40 ? have : 40);
        return fmt("L%ld", o.labels - back);
    }
    return fmt("%cL%ld%c", FWD, o.labels + 1 + rnd(40), FWD);
}

// A word address: a data word, a message, or an EQU port address. The fasm
// text goes between brackets.
Expr addr() {
    switch (rnd(5)) {
    case 0: {
        int i = rnd(NPORT);
        return {fmt("PORT%d", i), fmt("PORT%d", i), fmt("PORT%d", i)};
    }
    case 1: {
        int i = rnd(NV);
        return {fmt("V%d+1", i), fmt("(V%d+1)", i), fmt("V%d+1", i)};
    }
    default: {
        int i = rnd(NV);
        return {fmt("V%d", i), fmt("V%d", i), fmt("V%d", i)};
    }
    }
}

const char *reg8[] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
const char *reg16[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};

// ---------------------------------------------------------------- segments

// Replaces every forward label marker in s from `from` on by the label, or
// by `last` when the segment ended before that label was defined.
void fixfwd(std::string &s, size_t from, long last) {
    std::string r;
    r.reserve(s.size() - from);
    for (size_t i = from; i < s.size(); i++) {
        if (s[i] != FWD) {
            r += s[i];
            continue;
        }
        size_t j = s.find(FWD, i + 1);
        long n = atol(s.c_str() + i + 2);  // after "\x01L"
        if (n > last) n = last;
        r += fmt("L%ld", n);
        i = j;
    }
    s.resize(from);
    s += r;
}

// Ends the current segment with a label, which its forward references that
// lie beyond it get; with `more`, the next segment starts (in fasm at org 0).
void endsegment(bool more) {
    std::string l = fmt("L%ld", o.labels++);
    emit(l + ":", l + ":", l + ":");
    fixfwd(o.keld, o.segk, o.labels - 1);
    fixfwd(o.gas, o.segg, o.labels - 1);
    fixfwd(o.fasm, o.segf, o.labels - 1);
    if (!more) return;
    o.fasm += "org 0\n";
    o.segbytes = o.bytes;
    o.seglabel = o.labels;
    o.segk = o.keld.size();
    o.segg = o.gas.size();
    o.segf = o.fasm.size();
}

// Starts a new segment when the current one is full; one line at most.
void segmentcheck() {
    if (o.bytes - o.segbytes >= SEGMENT) endsegment(true);
}

// ---------------------------------------------------------------- strings

const char *words[] = {"Hello", "world", "keld", "assembles", "fast",  "bytes", "label", "table", "ready",
                       "error", "disk",  "done", "it's",      "value", "line",  "pass",  "file"};

// A string of a few words. The keld text includes its delimiters; the gas
// text is the body of an .ascii string; the fasm text is a list of DB items.
// `n` gets the number of characters.
void mkstring(std::string &k, std::string &g, std::string &f, long &n) {
    int cnt = 1 + rnd(4);
    std::string s;
    for (int i = 0; i < cnt; i++) {
        if (i) s += (chance(20) ? ", " : " ");
        s += words[rnd(sizeof words / sizeof words[0])];
    }
    bool tab = chance(10);
    char q = chance(50) ? '"' : '\'';
    k = q;
    g.clear();
    n = 0;
    for (char c : s) {
        if (c == q) k += q;  // doubled delimiter
        k += c;
        g += c;
        n++;
    }
    f = "\"" + g + "\"";
    if (tab) {
        k += "\\t!";
        g += "\\t!";
        f += ",9,\"!\"";
        n += 2;
    }
    k += q;
}

// ---------------------------------------------------------------- statements

void equs() {
    emit("; Constants", "# Constants", "; Constants");
    for (int i = 0; i < NK; i++) {
        if (i >= 8 && chance(30)) {  // defined from earlier ones
            int j = rnd(i);
            uint32_t c = rnd(2000);
            if (kval[j] + c > 32000) c = 0;  // keeps K*2-1 within a word
            kval[i] = kval[j] + c;
            emit(ktab(fmt("K%d", i), fmt("%s K%d+%s", chance(10) ? "equ" : "EQU", j, knum(c, false).c_str())),
                 fmt(".equ K%d, K%d+%u", i, j, c), fmt("KK%d = KK%d+%u", i, j, c));
        } else {
            kval[i] = 1 + rnd(30000);
            emit(ktab(fmt("K%d", i), "EQU " + knum(kval[i], false)), fmt(".equ K%d, %u", i, kval[i]),
                 fmt("KK%d = %u", i, kval[i]));
        }
    }
    for (int i = 0; i < NPORT; i++) {
        portval[i] = 0x400 + 0x10 * i;
        emit(ktab(fmt("PORT%d", i), fmt("EQU %XH", portval[i])), fmt(".equ PORT%d, 0x%x", i, portval[i]),
             fmt("PORT%d = 0x%x", i, portval[i]));
    }
    emit("", "", "");
}

// The macros: the name, the keld, gas and fasm bodies and the gas (and
// fasm) parameter list. A replay takes the invocation line, the body lines
// and the ENDM line.
struct Macro {
    const char *name;
    std::vector<std::string> kbody, gbody, fbody;
    const char *gparams;
};

std::vector<Macro> macros = {
    {"PUTC",
     {"MOV_AH 2", "MOV_DL ?1", "INT 21H"},
     {"mov $2, %ah", "mov $\\ch, %dl", "int $0x21"},
     {"mov ah, 2", "mov dl, ch", "int 0x21"},
     "ch"},
    {"PRINT",
     {"MOV_DX ?1", "MOV_AH 9", "INT 21H"},
     {"mov $\\msg, %dx", "mov $9, %ah", "int $0x21"},
     {"mov dx, msg", "mov ah, 9", "int 0x21"},
     "msg"},
    {"SAVE3",
     {"PUSH_AX", "PUSH_BX", "PUSH_CX"},
     {"push %ax", "push %bx", "push %cx"},
     {"push ax", "push bx", "push cx"},
     ""},
    {"REST3",
     {"POP_CX", "POP_BX", "POP_AX"},
     {"pop %cx", "pop %bx", "pop %ax"},
     {"pop cx", "pop bx", "pop ax"},
     ""},
    {"SETW",
     {"MOV_AX ?1", "ST_AX ?2"},
     {"mov $\\val, %ax", "mov %ax, \\adr"},
     {"mov ax, val", "mov [adr], ax"},
     "val, adr"},
    // Local labels: @1 and @2 get fresh numbers in each replay; the gas and
    // fasm versions are given the same numbers as arguments.
    {"WAITL",
     {"MOV_CX ?1", "W@1:    DEC_CX", "JMP X@2", "JMP W@1", "X@2:    NOP"},
     {"mov $\\cnt, %cx", "W_\\a: dec %cx", "{disp16} jmp X_\\b", "{disp16} jmp W_\\a", "X_\\b: nop"},
     {"mov cx, cnt", "W_#a: dec cx", "jmp near X_#b", "jmp near W_#a", "X_#b: nop"},
     "cnt, a, b"},
    // Ten parameters; ?0 is the tenth.
    {"TENB",
     {"DB ?1,?2,?3,?4,?5,?6,?7,?8,?9,?0"},
     {".byte \\p1,\\p2,\\p3,\\p4,\\p5,\\p6,\\p7,\\p8,\\p9,\\p10"},
     {"db p1,p2,p3,p4,p5,p6,p7,p8,p9,p10"},
     "p1,p2,p3,p4,p5,p6,p7,p8,p9,p10"},
};

// fasm's macro definitions take no lines of the count: keld and gas have
// one line per body line, fasm three more (the braces), which it reads once.
void defmacros() {
    emit("; Macros", "# Macros", "; Macros");
    for (auto &m : macros) {
        emit(ktab(m.name, "MACRO"), fmt(".macro %s %s", m.name, m.gparams),
             fmt("macro %s %s\n{", m.name, m.gparams));
        for (size_t i = 0; i < m.kbody.size(); i++) {
            const std::string &k = m.kbody[i];
            bool haslabel = k.find(':') != std::string::npos;
            emit(haslabel ? k : "        " + k, "    " + m.gbody[i], "    " + m.fbody[i]);
        }
        emit("        ENDM", ".endm", "}");
    }
    emit("", "", "");
}

// One macro invocation; `label` is put in front of it (may be empty).
void invoke(const std::string &label) {
    int which = rnd(100);
    int m;
    if (which < 25)
        m = 0;
    else if (which < 40)
        m = 1;
    else if (which < 55)
        m = 2;
    else if (which < 70)
        m = 3;
    else if (which < 85)
        m = 4;
    else if (which < 95)
        m = 5;
    else
        m = 6;
    const Macro &mac = macros[m];
    std::string kargs, gargs, fargs;
    long bytes = 0;
    switch (m) {
    case 0: {  // PUTC c
        int r = rnd(3);
        char c = char('a' + rnd(26));
        if (r == 0) {
            kargs = fmt("\"'%c'\"", c);
            gargs = fmt("%d", c);
        } else if (r == 1) {
            kargs = fmt("%XH", unsigned(c));
            gargs = fmt("0x%x", c);
        } else {
            int i = rnd(NK);
            kargs = fmt("K%d&7FH", i);
            gargs = fmt("(K%d&0x7f)", i);
            fargs = fmt("(KK%d and 0x7f)", i);
        }
        bytes = 6;
        break;
    }
    case 1: {
        int i = rnd(NMSG);
        kargs = fmt("MSG%d", i);
        gargs = fmt("MSG%d", i);
        bytes = 7;
        break;
    }
    case 2:
    case 3: bytes = 3; break;
    case 4: {  // SETW value , address
        Expr v = imm16();
        Expr a = addr();
        kargs = v.k + (chance(30) ? " , " : ",") + a.k;
        gargs = v.g + ", " + a.g;
        fargs = v.f + ", " + a.f;
        bytes = 6;
        break;
    }
    case 5: {
        uint32_t c = 1 + rnd(1000);
        long a = ++o.locals, b = ++o.locals;
        kargs = knum(c, false);
        gargs = fmt("%u, %ld, %ld", c, a, b);
        bytes = 3 + 1 + 3 + 3 + 1;
        break;
    }
    case 6:
        for (int i = 0; i < 10; i++) {
            uint32_t v = rnd(256);
            if (i) {
                kargs += ",";
                gargs += ",";
            }
            kargs += knum(v, true);
            gargs += gnum(v);
        }
        bytes = 10;
        break;
    }
    if (fargs.empty()) fargs = gargs;  // numbers and names read alike
    std::string kl = label.empty() ? "" : label + ":";
    std::string gl = label.empty() ? "" : label + ": ";
    emit(ktab(kl, kargs.empty() ? mac.name : std::string(mac.name) + " " + kargs),
         gl + mac.name + (gargs.empty() ? "" : " " + gargs),
         gl + mac.name + (fargs.empty() ? "" : " " + fargs), bytes);
    o.lines += long(mac.kbody.size()) + 1;  // body lines and ENDM
    o.calls++;
}

// Lines a statement of the code body may take at most, a new segment's
// label included.
const long MAXSTMT = 8;

// CNT items from `gen`, separated by `sep`.
Expr items(Expr (*gen)(), int cnt, const char *sep) {
    Expr r;
    for (int i = 0; i < cnt; i++) {
        Expr e = gen();
        if (i) {
            r.k += sep;
            r.g += sep;
            r.f += sep;
        }
        r.k += e.k;
        r.g += e.g;
        r.f += e.f;
    }
    return r;
}

// The kinds of statement of the body, in the order of their shares.
enum Stmt {
    S_MOV8,     // byte register, immediate
    S_MOV16,    // word register, immediate
    S_LDIFF,    // word register, difference of two labels
    S_CALL,     // near call
    S_JMP,      // near jump
    S_LDST,     // load or store at an address
    S_INT,      // software interrupt
    S_PUSHPOP,  // push or pop a word register
    S_INCDEC,   // increment or decrement a word register
    S_ALU,      // arithmetic on AL
    S_SINGLE,   // one byte, no operand
    S_XCHG,     // exchange with AX
    S_INOUT,    // port
    S_RET,      // near return
    S_MACRO,    // a macro invocation
    S_DBSTR,    // DB: a string and numbers
    S_DW,       // DW: names, numbers and label differences
    S_DL,       // DL: a number
    S_DS,       // DS
    S_SET,      // SET, then its use
    S_QUIET,    // a comment line, or an empty one
    S_DBNUM,    // DB: byte expressions
    S_DWEXPR,   // DW: word expressions
    S_NOP,      // the rest
};

// A mix: for each kind of statement, the upper bound of its range of
// rnd(1000) (the ranges follow each other in the order above), and the
// percentage of statements that get a label.
struct Mix {
    const char *name;
    int upto[S_NOP];
    uint32_t labelpct, richpct;
};

const Mix mixes[] = {
    // Code: instructions, with a little data.
    {"code",
     {110, 230, 250, 340, 440, 510, 540, 610, 660, 720, 760, 775,
      790, 820, 880, 900, 915, 922, 928, 940, 975, 975, 975},
     22,
     0},
    // Data-heavy: tables of bytes and words, and comments, between code.
    {"data",
     {110, 300, 320, 365, 410, 460, 480, 505, 520, 610, 625, 635,
      645, 660, 695, 710, 735, 743, 753, 763, 903, 928, 995},
     14,
     100},
};

const Mix *mix = &mixes[0];

// One statement of the body.
void statement() {
    std::string label;
    if (chance(mix->labelpct)) {
        label = fmt("L%ld", o.labels++);
        if (chance(40)) {  // a label on a line of its own
            emit(label + ":", label + ":", label + ":");
            return;
        }
    }
    std::string kl = label.empty() ? "" : label + ":";
    std::string gl = label.empty() ? "    " : label + ": ";
    int r = rnd(1000);
    int s = 0;
    while (s < S_NOP && r >= mix->upto[s])
        s++;
    if ((s == S_SET || s == S_QUIET) && !label.empty()) s = S_NOP;
    std::string k, g, f;
    long bytes = 0;
    switch (s) {
    case S_MOV8: {
        int i = rnd(8);
        Expr e = imm8();
        k = mn(fmt("MOV_%s", reg8[i]).c_str()) + " " + e.k;
        g = fmt("mov $%s, %%%s", e.g.c_str(), lower(reg8[i]).c_str());
        f = fmt("mov %s, %s", lower(reg8[i]).c_str(), e.f.c_str());
        bytes = 2;
        break;
    }
    case S_MOV16: {
        int i = rnd(8);
        Expr e = imm16();
        k = mn(fmt("MOV_%s", reg16[i]).c_str()) + " " + e.k;
        g = fmt("mov $%s, %%%s", e.g.c_str(), lower(reg16[i]).c_str());
        f = fmt("mov %s, %s", lower(reg16[i]).c_str(), e.f.c_str());
        bytes = 3;
        break;
    }
    case S_LDIFF: {  // forward minus backward
        long have = o.labels - o.seglabel;
        long a = have > 0 ? o.labels - 1 - rnd(have < 20 ? have : 20) : o.labels;
        long b = o.labels + 1 + rnd(20);
        k = mn("MOV_CX") + fmt(" %cL%ld%c-L%ld", FWD, b, FWD, a);
        g = fmt("mov $(%cL%ld%c-L%ld), %%cx", FWD, b, FWD, a);
        f = fmt("mov cx, %cL%ld%c-L%ld", FWD, b, FWD, a);
        bytes = 3;
        break;
    }
    case S_CALL: {
        std::string t = nearlabel();
        k = mn("CALL") + " " + t;
        g = "call " + t;
        f = "call " + t;
        bytes = 3;
        break;
    }
    case S_JMP: {
        // {disp16} keeps as from relaxing the jump to the 2-byte short form.
        std::string t = nearlabel();
        k = mn("JMP") + " " + t;
        g = "{disp16} jmp " + t;
        f = "jmp near " + t;
        bytes = 3;
        break;
    }
    case S_LDST: {
        Expr a = addr();
        int w = rnd(4);
        const char *m[] = {"LD_AL", "LD_AX", "ST_AL", "ST_AX"};
        k = mn(m[w]) + " " + a.k;
        if (w == 0) {
            g = "mov " + a.g + ", %al";
            f = "mov al, [" + a.f + "]";
        } else if (w == 1) {
            g = "mov " + a.g + ", %ax";
            f = "mov ax, [" + a.f + "]";
        } else if (w == 2) {
            g = "mov %al, " + a.g;
            f = "mov [" + a.f + "], al";
        } else {
            g = "mov %ax, " + a.g;
            f = "mov [" + a.f + "], ax";
        }
        bytes = 3;
        break;
    }
    case S_INT: {
        static const int ints[] = {0x10, 0x16, 0x21, 0x21, 0x21, 0x20, 0x2F, 0x33, 0x1A};
        int n = ints[rnd(9)];
        k = mn("INT") + " " + knum(n, false);
        g = fmt("int $0x%x", n);
        f = fmt("int 0x%x", n);
        bytes = 2;
        break;
    }
    case S_PUSHPOP: {
        int i = rnd(8);
        bool push = chance(50);
        k = mn(fmt("%s_%s", push ? "PUSH" : "POP", reg16[i]).c_str());
        g = fmt("%s %%%s", push ? "push" : "pop", lower(reg16[i]).c_str());
        f = fmt("%s %s", push ? "push" : "pop", lower(reg16[i]).c_str());
        bytes = 1;
        break;
    }
    case S_INCDEC: {
        int i = rnd(8);
        bool inc = chance(50);
        k = mn(fmt("%s_%s", inc ? "INC" : "DEC", reg16[i]).c_str());
        g = fmt("%s %%%s", inc ? "inc" : "dec", lower(reg16[i]).c_str());
        f = fmt("%s %s", inc ? "inc" : "dec", lower(reg16[i]).c_str());
        bytes = 1;
        break;
    }
    case S_ALU: {
        static const char *ops[] = {"ADD", "OR", "AND", "SUB", "XOR", "CMP", "TEST"};
        int i = rnd(7);
        Expr e = imm8();
        k = mn(fmt("%s_AL", ops[i]).c_str()) + " " + e.k;
        g = fmt("%s $%s, %%al", lower(ops[i]).c_str(), e.g.c_str());
        f = fmt("%s al, %s", lower(ops[i]).c_str(), e.f.c_str());
        bytes = 2;
        break;
    }
    case S_SINGLE: {
        static const char *ops[] = {"NOP",  "HLT", "CLC", "STC",   "CLI",   "STI",   "CLD",   "STD",  "PUSHF",
                                    "POPF", "CBW", "CWD", "MOVSB", "STOSB", "STOSW", "LODSB", "LODSW"};
        const char *op = ops[rnd(17)];
        k = mn(op);
        g = lower(op);
        f = g;
        bytes = 1;
        break;
    }
    case S_XCHG: {
        static const char *xr[] = {"CX", "DX", "BX"};
        int i = rnd(3);
        k = mn(fmt("XCHG_AX_%s", xr[i]).c_str());
        g = fmt("xchg %%%s, %%ax", lower(xr[i]).c_str());
        f = fmt("xchg ax, %s", lower(xr[i]).c_str());
        bytes = 1;
        break;
    }
    case S_INOUT: {
        uint32_t p = rnd(256);
        if (chance(50)) {
            k = mn("IN_AL") + " " + knum(p, true);
            g = fmt("in $%u, %%al", p);
            f = fmt("in al, %u", p);
        } else {
            k = mn("OUT_AL") + " " + knum(p, true);
            g = fmt("out %%al, $%u", p);
            f = fmt("out %u, al", p);
        }
        bytes = 2;
        break;
    }
    case S_RET:
        k = mn("RET");
        g = "ret";
        f = "ret";
        bytes = 1;
        break;
    case S_MACRO: invoke(label); return;
    case S_DBSTR: {  // a string and numbers
        std::string ks, gs, fs;
        long n;
        mkstring(ks, gs, fs, n);
        uint32_t a = rnd(256);
        k = (chance(10) ? "db " : "DB ") + ks + ",0DH,0AH," + knum(a, true);
        std::string an = gnum(a);
        g = ".ascii \"" + gs + "\"; .byte 13,10," + an;
        f = "db " + fs + ",13,10," + an;
        bytes = n + 3;
        break;
    }
    case S_DW: {
        int cnt = 1 + rnd(4);
        k = "DW ";
        g = ".word ";
        for (int i = 0; i < cnt; i++) {
            if (i) {
                k += ", ";
                g += ", ";
            }
            int w = rnd(5);
            if (w == 0) {
                int v = rnd(NV);
                k += fmt("V%d", v);
                g += fmt("V%d", v);
            } else if (w == 1) {
                int v = rnd(NK);
                k += fmt("K%d", v);
                g += fmt("K%d", v);
            } else if (w == 2) {
                k += "-1";
                g += "-1";
            } else if (w == 3 && o.labels > 2 && o.labels - o.seglabel >= 2) {
                k += fmt("L%ld-L%ld", o.labels - 1, o.labels - 2);
                g += fmt("L%ld-L%ld", o.labels - 1, o.labels - 2);
            } else {
                uint32_t v = rnd(65536);
                k += knum(v, false);
                g += gnum(v);
            }
            bytes += 2;
        }
        if (chance(15)) {
            k += ",\"OK\"";
            g += ", 79, 75";
            bytes += 4;
        }
        f = "dw " + g.substr(6);
        for (size_t p = 0; (p = f.find('K', p)) != std::string::npos; p += 2)
            f.insert(p, "K");  // K12 -> KK12 (no other name has a K)
        break;
    }
    case S_DL: {
        uint32_t v = rnd32();
        k = fmt("DL %XH", v);
        if (!(k[3] >= '0' && k[3] <= '9')) k = fmt("DL 0%XH", v);
        g = fmt(".long 0x%x", v);
        f = fmt("dd 0x%x", v);
        bytes = 4;
        break;
    }
    case S_DS: {
        uint32_t n = 1 + rnd(16);
        k = fmt("DS %u", n);
        g = fmt(".skip %u", n);
        f = fmt("db %u dup 0", n);
        bytes = n;
        break;
    }
    case S_SET: {  // redefined, then used
        uint32_t v = rnd(60000);
        emit(ktab("CNT", fmt("SET %u", v)), fmt(".set CNT, %u", v), fmt("CNT = %u", v));
        k = mn("MOV_BX") + " CNT+1";
        g = "mov $(CNT+1), %bx";
        f = "mov bx, CNT+1";
        bytes = 3;
        break;
    }
    case S_QUIET:
        if (chance(80))
            emit(fmt("; block %ld", o.labels), fmt("# block %ld", o.labels), fmt("; block %ld", o.labels));
        else
            emit("", "", "");
        return;
    case S_DBNUM: {  // 2 to 6 byte items
        int cnt = 2 + rnd(5);
        k = mn("DB") + " ";
        Expr e = items(imm8, cnt, ",");
        k += e.k;
        g = ".byte " + e.g;
        f = "db " + e.f;
        bytes = cnt;
        break;
    }
    case S_DWEXPR: {  // 2 to 4 word expressions
        int cnt = 2 + rnd(3);
        k = mn("DW") + " ";
        Expr e = items(imm16, cnt, ", ");
        k += e.k;
        g = ".word " + e.g;
        f = "dw " + e.f;
        bytes = 2 * cnt;
        break;
    }
    default:
        k = mn("NOP");
        g = "nop";
        f = "nop";
        bytes = 1;
    }
    if (chance(6)) {  // a comment after the statement
        k += "          ; note";
        g += "          # note";
        f += "          ; note";
    }
    emit(ktab(kl, k), gl + g, gl + f, bytes);
}

// The data area at the start: V words, messages, a buffer.
void dataarea() {
    emit(ktab("START::", mn("JMP") + " MAIN"), "START: {disp16} jmp MAIN", "START: jmp near MAIN", 3);
    emit("; Data", "# Data", "; Data");
    for (int i = 0; i < NV; i++) {
        uint32_t v = rnd(65536);
        emit(ktab(fmt("V%d:", i), "DW " + knum(v, false)), fmt("V%d: .word %u", i, v),
             fmt("V%d: dw %u", i, v), 2);
    }
    for (int i = 0; i < NMSG; i++) {
        std::string ks, gs, fs;
        long n;
        mkstring(ks, gs, fs, n);
        emit(ktab(fmt("MSG%d:", i), "DB " + ks + ",'$'"), fmt("MSG%d: .ascii \"%s$\"", i, gs.c_str()),
             fmt("MSG%d: db %s,\"$\"", i, fs.c_str()), n + 1);
    }
    emit(ktab("BUF:", "DS 64"), "BUF: .skip 64", "BUF: db 64 dup 0", 64);
    emit(ktab("PTRS:", "DW V0, V1, MSG0, BUF"), "PTRS: .word V0, V1, MSG0, BUF", "PTRS: dw V0, V1, MSG0, BUF",
         8);
    emit("", "", "");
}

// The first lines of each dialect.
void prologue(const std::string &title) {
    emit("; " + title, "# " + title, "; " + title);
    o.gas += "    .code16\n    .text\n";
    o.fasm += "format binary\nuse16\n";
}

// ---------------------------------------------------------------- line statistics

// What the keld source holds, for the mix's description: source lines,
// data lines (DB, DW, DL, DF, DS), blank or comment lines, operators (the
// operator tokens of expressions, parentheses included) and numbers
// (numbers and character constants).
struct Stats {
    long lines = 0, data = 0, quiet = 0, ops = 0, nums = 0;
};

bool namechar(char c) { return isalnum(static_cast<unsigned char>(c)) || strchr("$.?@_", c); }

void countline(const std::string &l, Stats &st) {
    st.lines++;
    // The statement ends at a ';' outside quotes.
    size_t end = l.size();
    char q = 0;
    for (size_t i = 0; i < l.size(); i++) {
        if (q) {
            if (l[i] == q) q = 0;
        } else if (l[i] == '"' || l[i] == '\'') {
            q = l[i];
        } else if (l[i] == ';') {
            end = i;
            break;
        }
    }
    size_t i = 0;
    auto blanks = [&] {
        while (i < end && (l[i] == ' ' || l[i] == '\t'))
            i++;
    };
    auto word = [&] {
        size_t b = i;
        while (i < end && l[i] != ' ' && l[i] != '\t')
            i++;
        return l.substr(b, i - b);
    };
    blanks();
    if (i == end) {
        st.quiet++;
        return;
    }
    if (i == 0) {  // a label, or the name of SET or EQU
        word();
        blanks();
    }
    std::string op = word();
    for (auto &c : op)
        c = char(toupper(static_cast<unsigned char>(c)));
    bool data = op == "DB" || op == "DW" || op == "DL" || op == "DF" || op == "DS";
    if (data) st.data++;
    while (i < end) {
        char c = l[i];
        if (c == '"' || c == '\'') {  // a string in data, else a character constant
            size_t j = i + 1;
            while (j < end && !(l[j] == c && (j + 1 >= end || l[j + 1] != c)))
                j += l[j] == c ? 2 : 1;
            if (!data) st.nums++;
            i = j + 1;
        } else if (isdigit(static_cast<unsigned char>(c))) {
            st.nums++;
            while (i < end && namechar(l[i]))
                i++;
        } else if (namechar(c)) {
            while (i < end && namechar(l[i]))
                i++;
        } else if (strchr("|^&<>=!+-*/%~()", c)) {
            st.ops++;
            bool two = i + 1 < end && ((strchr("=!<>", c) && l[i + 1] == '=') ||
                                       (c == '<' && l[i + 1] == '<') || (c == '>' && l[i + 1] == '>'));
            i += two ? 2 : 1;
        } else {
            i++;
        }
    }
}

Stats linestats(const std::string &text) {
    Stats st;
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        countline(text.substr(b, e - b), st);
        b = e + 1;
    }
    return st;
}

// ---------------------------------------------------------------- files

bool writefile(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        return false;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    if (fclose(f) != 0) ok = false;
    if (!ok) fprintf(stderr, "benchtool: cannot write %s\n", path.c_str());
    return ok;
}

// Writes the three sources, DIR/info and DIR/mix.
int writeall(const std::string &dir) {
    if (!writefile(dir + "/PROG.ASM", o.keld) || !writefile(dir + "/gas.s", o.gas) ||
        !writefile(dir + "/fasm.asm", o.fasm))
        return 1;
    std::string info = fmt("%ld %ld %ld %ld %ld\n", o.lines, o.srclines, o.labels, o.calls, o.bytes);
    Stats st = linestats(o.keld);
    std::string mixinfo = fmt("%ld %ld %ld %ld %ld\n", st.lines, st.data, st.quiet, st.ops, st.nums);
    return writefile(dir + "/info", info) && writefile(dir + "/mix", mixinfo) ? 0 : 1;
}

int generate(long target, const std::string &dir) {
    rng_state ^= uint64_t(target) * 0x100000001B3ull;
    if (mix != &mixes[0]) rng_state ^= 0xD1B54A32D192ED03ull;
    richpct = mix->richpct;
    prologue(fmt("keld benchmark program of %ld lines (generated)", target));
    equs();
    defmacros();
    dataarea();
    emit("MAIN:", "MAIN:", "MAIN:");
    // Leave room for the last label and END.
    while (o.lines + MAXSTMT < target - 2) {
        statement();
        segmentcheck();
    }
    while (o.lines < target - 2)  // fill up with one-line statements
        emit("        NOP", "    nop", "    nop", 1);
    endsegment(false);
    emit("        END START", "", "");
    if (o.lines != target) {
        fprintf(stderr, "benchtool: produced %ld lines for %ld\n", o.lines, target);
        return 1;
    }
    return writeall(dir);
}

// ---------------------------------------------------------------- programs of one kind

// Jumps and calls of the kinds go to the label before them or to the next
// one; a label comes every LABELGAP lines, close enough for a short jump.
const long LABELGAP = 50;

// The label before or after the line (its number): the one before only
// when it lies in this segment.
long nextorlast() {
    if (o.labels > o.seglabel && chance(50)) return o.labels - 1;
    return o.labels;
}

const char *letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.!?-";

const char *remarks[] = {"advance to the next entry", "the count is in CX",
                         "keep the old value",        "done when zero",
                         "skip the header",           "one more byte"};

// A 32-bit number in keld's and in gas's notation.
void num32(std::string &k, std::string &g) {
    uint32_t v = rnd32();
    if (chance(50)) {
        k = fmt("%XH", v);
        if (!(k[0] >= '0' && k[0] <= '9')) k = "0" + k;
        g = fmt("0x%x", v);
    } else {
        v %= 1000000000u;
        k = fmt("%u", v);
        g = k;
    }
}

void kline(const char *kind, long n) {
    std::string k, g, f;
    long bytes = 0;
    if (!strcmp(kind, "blank")) {
    } else if (!strcmp(kind, "comment")) {
        const char *r = remarks[rnd(sizeof remarks / sizeof remarks[0])];
        k = fmt("; %s (%ld)", r, n);
        g = fmt("# %s (%ld)", r, n);
        f = k;
    } else if (!strcmp(kind, "db4")) {
        k = "        DB ";
        g = "    .byte ";
        for (int i = 0; i < 4; i++) {
            uint32_t v = rnd(256);
            std::string sep = i ? "," : "";
            k += sep + knum(v, true);
            g += sep + gnum(v);
        }
        f = "    db " + g.substr(10);
        bytes = 4;
    } else if (!strcmp(kind, "dbstr")) {  // 1 to 14 characters
        int len = 1 + rnd(14);
        std::string s;
        for (int i = 0; i < len; i++)
            s += letters[rnd(strlen(letters))];
        char q = chance(50) ? '"' : '\'';
        k = std::string("        DB ") + q + s + q;
        g = "    .ascii \"" + s + "\"";
        f = "    db \"" + s + "\"";
        bytes = len;
    } else if (!strcmp(kind, "dd3")) {
        k = chance(50) ? "        DL " : "        DF ";
        g = "    .long ";
        for (int i = 0; i < 3; i++) {
            std::string kn, gn, sep = i ? ", " : "";
            num32(kn, gn);
            k += sep + kn;
            g += sep + gn;
        }
        f = "    dd " + g.substr(10);
        bytes = 12;
    } else if (!strcmp(kind, "dw3")) {
        Expr e = items(imm16, 3, ", ");
        k = "        DW " + e.k;
        g = "    .word " + e.g;
        f = "    dw " + e.f;
        bytes = 6;
    } else if (!strcmp(kind, "equ")) {
        Expr e = imm16();
        k = ktab(fmt("E%ld", n), "EQU " + e.k);
        g = fmt(".equ E%ld, %s", n, e.g.c_str());
        f = fmt("E%ld = %s", n, e.f.c_str());
    } else if (!strcmp(kind, "label")) {
        k = fmt("L%ld:", o.labels++);
        g = k;
        f = k;
    } else if (!strcmp(kind, "moval")) {
        uint32_t v = rnd(256);
        std::string gn = gnum(v);
        k = "        MOV_AL " + knum(v, true);
        g = "    mov $" + gn + ", %al";
        f = "    mov al, " + gn;
        bytes = 2;
    } else if (!strcmp(kind, "ds")) {
        uint32_t v = 1 + rnd(16);
        k = fmt("        DS %u", v);
        g = fmt("    .skip %u", v);
        f = fmt("    db %u dup 0", v);
        bytes = v;
    } else if (!strcmp(kind, "mem")) {
        Expr a = addr();
        int w = rnd(4);
        const char *m[] = {"LD_AL", "LD_AX", "ST_AL", "ST_AX"};
        const char *r = w == 0 || w == 2 ? "al" : "ax";
        k = std::string("        ") + m[w] + " " + a.k;
        if (w < 2) {
            g = "    mov " + a.g + ", %" + r;
            f = "    mov " + std::string(r) + ", [" + a.f + "]";
        } else {
            g = "    mov %" + std::string(r) + ", " + a.g;
            f = "    mov [" + a.f + "], " + r;
        }
        bytes = 3;
    } else if (!strcmp(kind, "far")) {
        int v = rnd(NV);
        uint32_t seg = rnd(65536);
        std::string gs = gnum(seg);
        k = fmt("        JMPF V%d, %s", v, knum(seg, false).c_str());
        g = fmt("    ljmp $%s, $V%d", gs.c_str(), v);
        f = fmt("    jmp %s:V%d", gs.c_str(), v);
        bytes = 5;
    } else if (!strcmp(kind, "short")) {
        // The displacement of a 2-byte relative instruction counts from the
        // byte after a word operand, one beyond the instruction: hence +1.
        long t = nextorlast();
        k = fmt("        JMPS L%ld+1", t);
        g = fmt("    jmp L%ld", t);  // as takes the short form when it reaches
        f = fmt("    jmp short L%ld", t);
        bytes = 2;
    } else if (!strcmp(kind, "call")) {
        long t = nextorlast();
        k = fmt("        CALL L%ld", t);
        g = fmt("    call L%ld", t);
        f = g;
        bytes = 3;
    }
    emit(k, g, f, bytes);
}

// The kinds of line: option word, class ("quiet": blank or comment lines;
// "data": data directives; "code": the rest), whether the lines need
// labels around them, and the text of the table.
struct Kind {
    const char *name, *cls;
    bool labels;
    const char *text;
};

const Kind kinds[] = {
    {"blank", "quiet", false, "blank line"},
    {"comment", "quiet", false, "comment line"},
    {"db4", "data", false, "DB 4 numbers"},
    {"dbstr", "data", false, "DB string (7.5 chars)"},
    {"dd3", "data", false, "DL/DF 3 numbers (DD)"},
    {"dw3", "data", false, "DW 3 expressions"},
    {"ds", "data", false, "DS number"},
    {"equ", "code", false, "EQU expression"},
    {"label", "code", false, "label only"},
    {"moval", "code", false, "mov al, number"},
    {"mem", "code", false, "mov with memory operand"},
    {"far", "code", false, "far jump"},
    {"short", "code", true, "short jump"},
    {"call", "code", true, "call"},
};

const Kind *findkind(const char *name) {
    for (const Kind &k : kinds)
        if (!strcmp(k.name, name)) return &k;
    return nullptr;
}

// LINES lines of one kind after the constants and the data area (which the
// lines use), then a NOP so that no image is empty, and END.
int genkind(const Kind &kind, long n, const std::string &dir) {
    rng_state ^= uint64_t(n) * 0x100000001B3ull;
    for (const char *p = kind.name; *p; p++)
        rng_state = (rng_state ^ uint64_t(*p)) * 0x100000001B3ull;
    prologue(fmt("keld benchmark: %ld lines of the kind \"%s\" (generated)", n, kind.text));
    equs();
    dataarea();
    emit("MAIN:", "MAIN:", "MAIN:");
    for (long i = 0; i < n; i++) {
        if (kind.labels && i % LABELGAP == 0) {
            std::string l = fmt("L%ld:", o.labels++);
            emit(l, l, l);
        }
        kline(kind.name, i);
        segmentcheck();
    }
    endsegment(false);
    emit("        NOP", "    nop", "    nop", 1);
    emit("        END START", "", "");
    return writeall(dir);
}

// A program of 10 lines, for the time that an assembler takes to start and
// end.
int gentiny(const std::string &dir) {
    prologue("keld benchmark: start-up (10 lines)");
    emit("K0      EQU 5", ".equ K0, 5", "KK0 = 5");
    emit("START:  MOV_AL K0", "START: mov $K0, %al", "START: mov al, KK0", 2);
    emit("        MOV_AX 1234H", "    mov $0x1234, %ax", "    mov ax, 0x1234", 3);
    emit("        CALL SUB1", "    call SUB1", "    call SUB1", 3);
    emit("        JMP START", "    {disp16} jmp START", "    jmp near START", 3);
    emit("SUB1:   LD_AX V0", "SUB1: mov V0, %ax", "SUB1: mov ax, [V0]", 3);
    emit("        RET", "    ret", "    ret", 1);
    emit("V0:     DW 7", "V0: .word 7", "V0: dw 7", 2);
    emit("        END START", "", "");
    return writeall(dir);
}

// ---------------------------------------------------------------- timing

double now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs argv in dir with all standard streams on /dev/null; returns the wall
// time, or a negative value when the command did not end with status 0.
double timed(const std::string &dir, std::vector<char *> &argv) {
    double t0 = now();
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return -1;
    }
    if (pid == 0) {
        int fd = open("/dev/null", O_RDWR);
        if (fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) {
            perror("waitpid");
            return -1;
        }
    double t = now() - t0;
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        fprintf(stderr, "benchtool: %s ended with status %d\n", argv[0],
                WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
        return -1;
    }
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int timecmd(int argc, char **argv) {
    // time RUNS DIR -- A... -- B... [-- C...]
    if (argc < 7) return 2;
    int runs = atoi(argv[2]);
    std::string dir = argv[3];
    std::vector<std::vector<char *>> cmd;
    for (int i = 4; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0)
            cmd.emplace_back();
        else if (!cmd.empty())
            cmd.back().push_back(argv[i]);
        else
            return 2;
    }
    if (cmd.size() < 2 || runs < 1) return 2;
    for (auto &c : cmd) {
        if (c.empty()) return 2;
        c.push_back(nullptr);
    }
    size_t n = cmd.size();
    std::vector<std::vector<double>> t(n);
    for (int r = 0; r < runs; r++) {
        // A B C, C B A, A B C, ...: none goes first in every round.
        for (size_t j = 0; j < n; j++) {
            size_t c = r % 2 == 0 ? j : n - 1 - j;
            double x = timed(dir, cmd[c]);
            if (x < 0) return 1;
            t[c].push_back(x);
        }
    }
    for (size_t c = 0; c < n; c++) {
        printf("%c", char('A' + c));
        for (double x : t[c])
            printf(" %.6f", x);
        printf("\n");
    }
    printf("median");
    for (size_t c = 0; c < n; c++)
        printf(" %.6f", median(t[c]));
    printf("\nratio");
    for (size_t c = 1; c < n; c++) {
        std::vector<double> ax, xa;
        for (int r = 0; r < runs; r++) {
            ax.push_back(t[0][r] / t[c][r]);
            xa.push_back(t[c][r] / t[0][r]);
        }
        printf(" %.6f %.6f", median(ax), median(xa));
    }
    printf("\n");
    return 0;
}

}  // namespace

const char *usage =
    "usage: benchtool gen LINES DIR [code|data]\n"
    "       benchtool kind NAME LINES DIR\n"
    "       benchtool kinds\n"
    "       benchtool tiny DIR\n"
    "       benchtool time RUNS DIR -- A... -- B... [-- C...]\n";

int main(int argc, char **argv) {
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "gen") == 0) {
        long n = atol(argv[2]);
        if (n < 1000) {
            fprintf(stderr, "benchtool: at least 1000 lines\n");
            return 2;
        }
        if (argc == 5) {
            mix = nullptr;
            for (const Mix &m : mixes)
                if (strcmp(m.name, argv[4]) == 0) mix = &m;
            if (!mix) {
                fprintf(stderr, "benchtool: no mix %s\n", argv[4]);
                return 2;
            }
        }
        return generate(n, argv[3]);
    }
    if (argc == 5 && strcmp(argv[1], "kind") == 0) {
        const Kind *k = findkind(argv[2]);
        long n = atol(argv[3]);
        if (!k || n < 1) {
            fprintf(stderr, "benchtool: no kind %s, or no lines\n", argv[2]);
            return 2;
        }
        return genkind(*k, n, argv[4]);
    }
    if (argc == 2 && strcmp(argv[1], "kinds") == 0) {
        for (const Kind &k : kinds)
            printf("%s %s %s\n", k.name, k.cls, k.text);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "tiny") == 0) return gentiny(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "time") == 0) {
        int rc = timecmd(argc, argv);
        if (rc == 2) fputs(usage, stderr);
        return rc;
    }
    fputs(usage, stderr);
    return 2;
}
