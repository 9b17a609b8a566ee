// Benchmark helper for keld, built and used by bench/run.sh.
//
//   benchtool gen LINES DIR
//       Writes DIR/PROG.ASM (a keld source for bench/INTER.PRO) and DIR/gas.s
//       (the same program for GNU as, .code16) that assemble to the same bytes.
//       LINES is the number of lines keld processes: source lines plus the
//       lines that macro replays produce (invocation, body and ENDM lines).
//       DIR/info gets "lines source_lines labels macro_calls bytes".
//
//   benchtool time RUNS DIR -- CMD_A ARGS... -- CMD_B ARGS...
//       Runs A and B alternately RUNS times each in DIR (A B, B A, A B, ...),
//       with standard input, output and error on /dev/null, and prints the
//       wall times in seconds:
//       "A t1 t2 ...", "B t1 t2 ...", "median MED_A MED_B", then
//       "ratio MED_AB MED_BA": the medians of A/B and of B/A over the pairs
//       of runs made one after the other, which a machine whose speed
//       drifts during the runs does not skew as it skews MED_A/MED_B.
//       Fails when a run does not end with status 0.
//
// The program is deterministic: the same LINES always gives the same files.

#include <algorithm>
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
// the marker is replaced at the end, once the number of labels is known.
const char FWD = '\x01';

struct Out {
    std::string keld, gas;
    long lines = 0;     // lines keld processes
    long srclines = 0;  // lines of PROG.ASM
    long labels = 0;    // Lk labels defined so far
    long calls = 0;     // macro invocations
    long bytes = 0;     // bytes of the image
    long locals = 0;    // macro-local label numbers handed out
} o;

void both(const std::string &k, const std::string &g, long bytes = 0) {
    o.keld += k;
    o.keld += '\n';
    o.gas += g;
    o.gas += '\n';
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

// A byte-sized immediate: (keld text, gas text).
struct Expr {
    std::string k, g;
};

Expr imm8() {
    switch (rnd(6)) {
    case 0: {  // EQU constant, masked
        int i = rnd(NK);
        return {fmt("K%d&0FFH", i), fmt("(K%d&0xff)", i)};
    }
    case 1: {  // a character constant
        char c = char('A' + rnd(26));
        return {fmt("'%c'", c), fmt("%d", c)};
    }
    case 2: {
        int i = rnd(NK);
        return {fmt("K%d>>8", i), fmt("(K%d>>8)", i)};
    }
    default: {
        uint32_t v = rnd(256);
        return {knum(v, true), gnum(v)};
    }
    }
}

// A word-sized immediate (0..65535).
Expr imm16() {
    switch (rnd(10)) {
    case 0: {
        int i = rnd(NK);
        return {fmt("K%d", i), fmt("K%d", i)};
    }
    case 1: {
        int i = rnd(NK);
        uint32_t c = rnd(4096);
        return {fmt("K%d+%s", i, knum(c, false).c_str()), fmt("(K%d+%u)", i, c)};
    }
    case 2: {
        int i = rnd(NK), j = rnd(NK);
        return {fmt("(K%d+K%d)/2", i, j), fmt("((K%d+K%d)/2)", i, j)};
    }
    case 3: {
        int i = rnd(NK);
        return {fmt("K%d*2-1", i), fmt("(K%d*2-1)", i)};
    }
    case 4: {
        int i = rnd(NK);
        return {fmt("~K%d&0FFFFH", i), fmt("((~K%d)&0xffff)", i)};
    }
    case 5: {  // comparisons give 1 or 0
        int i = rnd(NK), j = rnd(NK);
        uint32_t v = (kval[i] < kval[j]) + 100;
        return {fmt("(K%d<K%d)+100", i, j), fmt("%u", v)};
    }
    case 6: {  // an address in the data area
        int i = rnd(NV);
        return {fmt("V%d", i), fmt("V%d", i)};
    }
    case 7: {
        int i = rnd(NMSG);
        return {fmt("MSG%d", i), fmt("MSG%d", i)};
    }
    default: {
        uint32_t v = rnd(65536);
        return {knum(v, false), gnum(v)};
    }
    }
}

// A label near the current one: backward, or forward (a marker).
std::string nearlabel() {
    if (o.labels > 0 && chance(50)) {
        long back = 1 + rnd(o.labels < 40 ? o.labels : 40);
        return fmt("L%ld", o.labels - back);
    }
    return fmt("%cL%ld%c", FWD, o.labels + 1 + rnd(40), FWD);
}

// A word address: a data word, a message, or an EQU port address.
Expr addr() {
    switch (rnd(5)) {
    case 0: {
        int i = rnd(NPORT);
        return {fmt("PORT%d", i), fmt("PORT%d", i)};
    }
    case 1: {
        int i = rnd(NV);
        return {fmt("V%d+1", i), fmt("(V%d+1)", i)};
    }
    default: {
        int i = rnd(NV);
        return {fmt("V%d", i), fmt("V%d", i)};
    }
    }
}

const char *reg8[] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
const char *reg16[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};

// ---------------------------------------------------------------- strings

const char *words[] = {"Hello", "world", "keld", "assembles", "fast",  "bytes", "label", "table", "ready",
                       "error", "disk",  "done", "it's",      "value", "line",  "pass",  "file"};

// A string of a few words. The keld text includes its delimiters; the gas
// text is the body of an .ascii string. `n` gets the number of characters.
void mkstring(std::string &k, std::string &g, long &n) {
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
    if (tab) {
        k += "\\t!";
        g += "\\t!";
        n += 2;
    }
    k += q;
}

// ---------------------------------------------------------------- statements

void equs() {
    both("; Constants", "# Constants");
    for (int i = 0; i < NK; i++) {
        if (i >= 8 && chance(30)) {  // defined from earlier ones
            int j = rnd(i);
            uint32_t c = rnd(2000);
            if (kval[j] + c > 32000) c = 0;  // keeps K*2-1 within a word
            kval[i] = kval[j] + c;
            both(ktab(fmt("K%d", i), fmt("%s K%d+%s", chance(10) ? "equ" : "EQU", j, knum(c, false).c_str())),
                 fmt(".equ K%d, K%d+%u", i, j, c));
        } else {
            kval[i] = 1 + rnd(30000);
            both(ktab(fmt("K%d", i), "EQU " + knum(kval[i], false)), fmt(".equ K%d, %u", i, kval[i]));
        }
    }
    for (int i = 0; i < NPORT; i++) {
        portval[i] = 0x400 + 0x10 * i;
        both(ktab(fmt("PORT%d", i), fmt("EQU %XH", portval[i])), fmt(".equ PORT%d, 0x%x", i, portval[i]));
    }
    both("", "");
}

// The macros: the name, the keld body, the gas body and the gas parameter
// list. A replay takes the invocation line, the body lines and the ENDM line.
struct Macro {
    const char *name;
    std::vector<std::string> kbody, gbody;
    const char *gparams;
};

std::vector<Macro> macros = {
    {"PUTC", {"MOV_AH 2", "MOV_DL ?1", "INT 21H"}, {"mov $2, %ah", "mov $\\ch, %dl", "int $0x21"}, "ch"},
    {"PRINT", {"MOV_DX ?1", "MOV_AH 9", "INT 21H"}, {"mov $\\msg, %dx", "mov $9, %ah", "int $0x21"}, "msg"},
    {"SAVE3", {"PUSH_AX", "PUSH_BX", "PUSH_CX"}, {"push %ax", "push %bx", "push %cx"}, ""},
    {"REST3", {"POP_CX", "POP_BX", "POP_AX"}, {"pop %cx", "pop %bx", "pop %ax"}, ""},
    {"SETW", {"MOV_AX ?1", "ST_AX ?2"}, {"mov $\\val, %ax", "mov %ax, \\adr"}, "val, adr"},
    // Local labels: @1 and @2 get fresh numbers in each replay; the gas
    // version is given the same numbers as arguments.
    {"WAITL",
     {"MOV_CX ?1", "W@1:    DEC_CX", "JMP X@2", "JMP W@1", "X@2:    NOP"},
     {"mov $\\cnt, %cx", "W_\\a: dec %cx", "{disp16} jmp X_\\b", "{disp16} jmp W_\\a", "X_\\b: nop"},
     "cnt, a, b"},
    // Ten parameters; ?0 is the tenth.
    {"TENB",
     {"DB ?1,?2,?3,?4,?5,?6,?7,?8,?9,?0"},
     {".byte \\p1,\\p2,\\p3,\\p4,\\p5,\\p6,\\p7,\\p8,\\p9,\\p10"},
     "p1,p2,p3,p4,p5,p6,p7,p8,p9,p10"},
};

void defmacros() {
    both("; Macros", "# Macros");
    for (auto &m : macros) {
        both(ktab(m.name, "MACRO"), fmt(".macro %s %s", m.name, m.gparams));
        for (size_t i = 0; i < m.kbody.size(); i++) {
            const std::string &k = m.kbody[i];
            bool haslabel = k.find(':') != std::string::npos;
            both(haslabel ? k : "        " + k, "    " + m.gbody[i]);
        }
        both("        ENDM", ".endm");
    }
    both("", "");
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
    std::string kargs, gargs;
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
    std::string kl = label.empty() ? "" : label + ":";
    both(ktab(kl, kargs.empty() ? mac.name : std::string(mac.name) + " " + kargs),
         (label.empty() ? "" : label + ": ") + mac.name + (gargs.empty() ? "" : " " + gargs), bytes);
    o.lines += long(mac.kbody.size()) + 1;  // body lines and ENDM
    o.calls++;
}

// Lines a statement of the code body may take at most.
const long MAXSTMT = 8;

// One statement of the code body.
void statement() {
    std::string label;
    if (chance(22)) {
        label = fmt("L%ld", o.labels++);
        if (chance(40)) {  // a label on a line of its own
            both(label + ":", label + ":");
            return;
        }
    }
    std::string kl = label.empty() ? "" : label + ":";
    std::string gl = label.empty() ? "    " : label + ": ";
    int r = rnd(1000);
    std::string k, g;
    long bytes = 0;
    if (r < 110) {  // byte register, immediate
        int i = rnd(8);
        Expr e = imm8();
        k = mn(fmt("MOV_%s", reg8[i]).c_str()) + " " + e.k;
        g = fmt("mov $%s, %%%s", e.g.c_str(), lower(reg8[i]).c_str());
        bytes = 2;
    } else if (r < 230) {  // word register, immediate
        int i = rnd(8);
        Expr e = imm16();
        k = mn(fmt("MOV_%s", reg16[i]).c_str()) + " " + e.k;
        g = fmt("mov $%s, %%%s", e.g.c_str(), lower(reg16[i]).c_str());
        bytes = 3;
    } else if (r < 250) {  // label difference, forward or back
        long a = o.labels > 0 ? o.labels - 1 - rnd(o.labels < 20 ? o.labels : 20) : 0;
        long b = o.labels + 1 + rnd(20);
        k = mn("MOV_CX") + fmt(" %cL%ld%c-L%ld", FWD, b, FWD, a);
        g = fmt("mov $(%cL%ld%c-L%ld), %%cx", FWD, b, FWD, a);
        bytes = 3;
    } else if (r < 340) {
        std::string t = nearlabel();
        k = mn("CALL") + " " + t;
        g = "call " + t;
        bytes = 3;
    } else if (r < 440) {
        // {disp16} keeps as from relaxing the jump to the 2-byte short form.
        std::string t = nearlabel();
        k = mn("JMP") + " " + t;
        g = "{disp16} jmp " + t;
        bytes = 3;
    } else if (r < 510) {  // loads and stores
        Expr a = addr();
        int w = rnd(4);
        const char *m[] = {"LD_AL", "LD_AX", "ST_AL", "ST_AX"};
        k = mn(m[w]) + " " + a.k;
        if (w == 0)
            g = "mov " + a.g + ", %al";
        else if (w == 1)
            g = "mov " + a.g + ", %ax";
        else if (w == 2)
            g = "mov %al, " + a.g;
        else
            g = "mov %ax, " + a.g;
        bytes = 3;
    } else if (r < 540) {
        static const int ints[] = {0x10, 0x16, 0x21, 0x21, 0x21, 0x20, 0x2F, 0x33, 0x1A};
        int n = ints[rnd(9)];
        k = mn("INT") + " " + knum(n, false);
        g = fmt("int $0x%x", n);
        bytes = 2;
    } else if (r < 610) {
        int i = rnd(8);
        bool push = chance(50);
        k = mn(fmt("%s_%s", push ? "PUSH" : "POP", reg16[i]).c_str());
        g = fmt("%s %%%s", push ? "push" : "pop", lower(reg16[i]).c_str());
        bytes = 1;
    } else if (r < 660) {
        int i = rnd(8);
        bool inc = chance(50);
        k = mn(fmt("%s_%s", inc ? "INC" : "DEC", reg16[i]).c_str());
        g = fmt("%s %%%s", inc ? "inc" : "dec", lower(reg16[i]).c_str());
        bytes = 1;
    } else if (r < 720) {
        static const char *ops[] = {"ADD", "OR", "AND", "SUB", "XOR", "CMP", "TEST"};
        int i = rnd(7);
        Expr e = imm8();
        k = mn(fmt("%s_AL", ops[i]).c_str()) + " " + e.k;
        g = fmt("%s $%s, %%al", lower(ops[i]).c_str(), e.g.c_str());
        bytes = 2;
    } else if (r < 760) {
        static const char *ops[] = {"NOP",  "HLT", "CLC", "STC",   "CLI",   "STI",   "CLD",   "STD",  "PUSHF",
                                    "POPF", "CBW", "CWD", "MOVSB", "STOSB", "STOSW", "LODSB", "LODSW"};
        const char *op = ops[rnd(17)];
        k = mn(op);
        g = lower(op);
        bytes = 1;
    } else if (r < 775) {
        static const char *xr[] = {"CX", "DX", "BX"};
        int i = rnd(3);
        k = mn(fmt("XCHG_AX_%s", xr[i]).c_str());
        g = fmt("xchg %%%s, %%ax", lower(xr[i]).c_str());
        bytes = 1;
    } else if (r < 790) {
        uint32_t p = rnd(256);
        if (chance(50)) {
            k = mn("IN_AL") + " " + knum(p, true);
            g = fmt("in $%u, %%al", p);
        } else {
            k = mn("OUT_AL") + " " + knum(p, true);
            g = fmt("out %%al, $%u", p);
        }
        bytes = 2;
    } else if (r < 820) {
        k = mn("RET");
        g = "ret";
        bytes = 1;
    } else if (r < 880) {  // a macro invocation
        invoke(label);
        return;
    } else if (r < 900) {  // bytes: a string and numbers
        std::string ks, gs;
        long n;
        mkstring(ks, gs, n);
        uint32_t a = rnd(256);
        k = (chance(10) ? "db " : "DB ") + ks + ",0DH,0AH," + knum(a, true);
        g = ".ascii \"" + gs + "\"; .byte 13,10," + gnum(a);
        bytes = n + 3;
    } else if (r < 915) {  // words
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
            } else if (w == 3 && o.labels > 2) {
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
    } else if (r < 922) {
        uint32_t v = rnd32();
        k = fmt("DL %XH", v);
        if (!(k[3] >= '0' && k[3] <= '9')) k = fmt("DL 0%XH", v);
        g = fmt(".long 0x%x", v);
        bytes = 4;
    } else if (r < 928) {
        uint32_t n = 1 + rnd(16);
        k = fmt("DS %u", n);
        g = fmt(".skip %u", n);
        bytes = n;
    } else if (r < 940 && label.empty()) {  // SET: redefined, then used
        uint32_t v = rnd(60000);
        both(ktab("CNT", fmt("SET %u", v)), fmt(".set CNT, %u", v));
        k = mn("MOV_BX") + " CNT+1";
        g = "mov $(CNT+1), %bx";
        bytes = 3;
    } else if (r < 975 && label.empty()) {  // a comment line, or an empty one
        if (chance(80))
            both(fmt("; block %ld", o.labels), fmt("# block %ld", o.labels));
        else
            both("", "");
        return;
    } else {
        k = mn("NOP");
        g = "nop";
        bytes = 1;
    }
    if (chance(6)) {  // a comment after the statement
        k += "          ; note";
        g += "          # note";
    }
    both(ktab(kl, k), gl + g, bytes);
}

// The data area at the start: V words, messages, a buffer.
void dataarea() {
    both(ktab("START::", mn("JMP") + " MAIN"), "START: {disp16} jmp MAIN", 3);
    both("; Data", "# Data");
    for (int i = 0; i < NV; i++) {
        uint32_t v = rnd(65536);
        both(ktab(fmt("V%d:", i), "DW " + knum(v, false)), fmt("V%d: .word %u", i, v), 2);
    }
    for (int i = 0; i < NMSG; i++) {
        std::string ks, gs;
        long n;
        mkstring(ks, gs, n);
        both(ktab(fmt("MSG%d:", i), "DB " + ks + ",'$'"), fmt("MSG%d: .ascii \"%s$\"", i, gs.c_str()), n + 1);
    }
    both(ktab("BUF:", "DS 64"), "BUF: .skip 64", 64);
    both(ktab("PTRS:", "DW V0, V1, MSG0, BUF"), "PTRS: .word V0, V1, MSG0, BUF", 8);
    both("", "");
}

// Replaces every forward label marker by the label, or by the last label
// when the program ended before that label was defined.
std::string fixfwd(const std::string &s, long last) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++) {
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
    return r;
}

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

int generate(long target, const std::string &dir) {
    rng_state ^= uint64_t(target) * 0x100000001B3ull;
    both(fmt("; keld benchmark program of %ld lines (generated)", target),
         fmt("# keld benchmark program of %ld lines (generated)", target));
    o.gas += "    .code16\n    .text\n";
    equs();
    defmacros();
    dataarea();
    both("MAIN:", "MAIN:");
    // Leave room for the last label and END.
    while (o.lines + MAXSTMT < target - 2)
        statement();
    while (o.lines < target - 2) {  // fill up with one-line statements
        both("        NOP", "    nop", 1);
    }
    std::string last = fmt("L%ld", o.labels++);
    both(last + ":", last + ":");
    both("        END START", "");
    long lastn = o.labels - 1;
    o.keld = fixfwd(o.keld, lastn);
    o.gas = fixfwd(o.gas, lastn);
    if (o.lines != target) {
        fprintf(stderr, "benchtool: produced %ld lines for %ld\n", o.lines, target);
        return 1;
    }
    if (!writefile(dir + "/PROG.ASM", o.keld) || !writefile(dir + "/gas.s", o.gas)) return 1;
    std::string info = fmt("%ld %ld %ld %ld %ld\n", o.lines, o.srclines, o.labels, o.calls, o.bytes);
    return writefile(dir + "/info", info) ? 0 : 1;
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
    // time RUNS DIR -- A... -- B...
    if (argc < 7) return 2;
    int runs = atoi(argv[2]);
    std::string dir = argv[3];
    std::vector<char *> a, b;
    int i = 4;
    if (strcmp(argv[i], "--") != 0) return 2;
    for (i++; i < argc && strcmp(argv[i], "--") != 0; i++)
        a.push_back(argv[i]);
    for (i++; i < argc; i++)
        b.push_back(argv[i]);
    if (a.empty() || b.empty() || runs < 1) return 2;
    a.push_back(nullptr);
    b.push_back(nullptr);
    std::vector<double> ta, tb;
    for (int r = 0; r < runs; r++) {
        // A B, B A, A B, ...: neither goes first in every pair.
        double x, y;
        if (r % 2 == 0) {
            x = timed(dir, a);
            y = timed(dir, b);
        } else {
            y = timed(dir, b);
            x = timed(dir, a);
        }
        if (x < 0 || y < 0) return 1;
        ta.push_back(x);
        tb.push_back(y);
    }
    printf("A");
    for (double t : ta)
        printf(" %.6f", t);
    printf("\nB");
    for (double t : tb)
        printf(" %.6f", t);
    printf("\nmedian %.6f %.6f\n", median(ta), median(tb));
    std::vector<double> ab, ba;
    for (size_t r = 0; r < ta.size(); r++) {
        ab.push_back(ta[r] / tb[r]);
        ba.push_back(tb[r] / ta[r]);
    }
    printf("ratio %.6f %.6f\n", median(ab), median(ba));
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "gen") == 0) {
        long n = atol(argv[2]);
        if (n < 1000) {
            fprintf(stderr, "benchtool: at least 1000 lines\n");
            return 2;
        }
        return generate(n, argv[3]);
    }
    if (argc >= 2 && strcmp(argv[1], "time") == 0) {
        int rc = timecmd(argc, argv);
        if (rc == 2) fprintf(stderr, "usage: benchtool time RUNS DIR -- A... -- B...\n");
        return rc;
    }
    fprintf(stderr, "usage: benchtool gen LINES DIR | benchtool time RUNS DIR -- A... -- B...\n");
    return 2;
}
