// The scanner: words, names, tokens and numeric constants of a source line.
#ifndef ASSEMBLER_SCANNER_H
#define ASSEMBLER_SCANNER_H

#include <cstdint>
#include <string>

#include "state.h"

// The token codes of an operand expression, as token() returns them.
enum Token {
    T_OR = 1,  // |
    T_XOR,     // ^
    T_AND,     // &
    T_EQ,      // ==
    T_NE,      // !=
    T_LE,      // <=
    T_GE,      // >=
    T_LT,      // <
    T_GT,      // >
    T_SHR,     // >>
    T_SHL,     // <<
    T_ADD,     // +
    T_SUB,     // -
    T_MUL,     // *
    T_DIV,     // /
    T_MOD,     // %
    T_NOT,     // ~
    T_LNOT,    // !
    T_LPAR,    // (
    T_RPAR,    // )
    T_LOC,     // $
    T_NAME,    // a name
    T_NUM,     // a number (its value in `number`)
    T_END,     // the end of the operand: ",", ";", line end
    T_SWAP,    // the pound sign, byte 9C hex
};

// What getsym() found at a field: where its scan ended and what followed
// the name. The name itself is left in `stsym`.
struct Sym {
    // The marks, one bit each: a set of bits is handed back in one register.
    enum : unsigned {
        LABEL = 1,  // the name was followed by ":"
        ENTRY = 2,  // ... by "::"
        XREF = 4,   // ... by "#" (reference mode)
        BAD = 8,    // a non-name character in definition mode
        NAME = 16,  // a name that is not a label was found
    };
    char* end;  // after the name, its ":", "::" or "#", and the blanks after them
    unsigned marks;
    bool label() const { return marks & LABEL; }
    bool entry() const { return marks & ENTRY; }
    bool xref() const { return marks & XREF; }
    bool bad() const { return marks & BAD; }
    bool name() const { return marks & NAME; }
};

// The last name that getsym() scanned, one character per element, 0-ended.
// It stays a global, written only here: the symbol table hashes and compares
// it in place (stfind, addsym), and handing 33 elements back from every scan
// would cost more than the scan.
extern std::int32_t stsym[33];
// The same name as the symbol table keys it, made during the scan: its bytes
// (the low bytes of stsym's elements) and their count, so that a lookup of
// the name just scanned takes it as it stands. Written wherever the scanner writes stsym, and only there;
// stsym written by anyone else leaves it behind, and stfind() (which reads stsym) is then the lookup to use.
struct NameKey {
    char text[40];  // `len` bytes (at least NameIndex::KEY_BUFFER readable)
    std::uint32_t len;
    bool folded;  // letters were upper-cased (scanned without -C)
};
extern NameKey stkey;
// The "#" of the last name that token() scanned: token() hands back only the
// token code, and the evaluator reads the name and its reference mark after
// it.
extern bool gotxr;
extern int ct;               // pending token code, 0 when none
extern std::int32_t number;  // value of the last number token

// The first field of the statement in `line`, found once by the pass loop
// and handed to the macro classifier and the label, instruction and
// directive handlers, so that none of them has to find it again. The name
// of the last scan stays in `stsym` until an operand is evaluated, which the
// handlers do only after they have read it.
struct FirstField {
    char* at;      // the first field: skip(1, line)
    Sym lead;      // getsym(line, 0), the scan from the statement's first byte
    Sym sym;       // getsym(at, 0), the field scanned as a name, once `scanned`
    bool scanned;  // `sym` holds that scan, and `stsym` its name
    // The operation word: after the label when the field is one, else the
    // field itself (a field left unscanned has no label, see dolabel).
    char* operation() const { return scanned && sym.label() ? sym.end : at; }
};

// Character classes of a byte taken as signed or unsigned (-128 to 255);
// bytes 0x80 to 0xFF belong to none.
bool is_blank(int c);
bool is_digit(int c);
bool is_hexdigit(int c);
bool is_namechar(int c);
bool is_wordchar(int c);

int atend(int ch);
char* skip(int n, char* str);
int fldcmp(const char* s, const char* t);
int toupper_(int c);
Sym getsym(char* at, int ref);
// Finds the first field of the statement in `line` and scans the statement
// from its first byte; when it starts with its first field, that scan is the
// field's too.
FirstField first_field();
// True when getsym(at, 0) would find no label at `at` (no ":" ends the name).
bool no_label_at(const char* at);
int token(int want);
// The end of the name that token() reads at `at` (nothing before it), when it
// reads one there: the first byte after its name characters, on which the
// name ends when that byte is no blank, ":", "#", "," or ";"; nullptr when
// token() reads no name there.
const char* plain_name_end(const char* at);
int found(int want, int have);
int getnum(char* at);
// The operand at `ep` when it is a decimal number of at most nine digits and
// nothing else up to a comma or the end of the statement: its value in
// `value`, and the scanner left as the evaluator leaves it after reading that
// operand (`ep` behind the comma or on the end, the end pending in `ct`,
// `number`, an empty `stsym`, no `gotxr`); false, with nothing changed,
// otherwise.
bool plain_number(std::int32_t* value);
// The operand that starts at `at` (no blank there) when it is one of the
// common constants (at most nine decimal digits, hexadecimal digits with H
// of which at most eight follow the leading zeros, octal or binary digits
// with their suffix; none with an error) and nothing else up to a comma or
// the end of the statement: its value in `value` and in `end` where
// plain_number() would leave `ep`; false otherwise. Changes nothing.
bool constant_operand(char* at, char** end, std::uint32_t* value);
// The length of the common constant (as constant_operand() takes them) that
// starts at `at`, whatever follows it, and its value in `value`; 0 when none
// starts there. Changes nothing.
int common_constant(const char* at, std::uint32_t* value);
// Leaves the scanner as plain_number() leaves it after reading a number of
// the value `value` whose operand ends at `end`.
void number_read(char* end, std::int32_t value);
// Forgets the pending token: a new expression starts.
void token_clear();
// Empties the name in stsym.
void stsym_clear();

// The name in stsym as a C string (at most 32 characters) in `out` (33 bytes).
void stsym_text(char* out);
// The same as a string.
std::string stsym_name();

void scanner_reset();

#endif
