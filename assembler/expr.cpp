// The expression evaluator: eight precedence levels of binary operators, each
// with a table of operator token codes, read by precedence climbing; then
// the prefix operators and the operands. Every value is 32 bits and carries a 16-bit value type:
// bits 0-1 the relocation class, 0x08 an external reference, the rest the
// flags of the symbols used.
#include "expr.h"

#include "diagnostics.h"
#include "scanner.h"
#include "state.h"
#include "symbols.h"

namespace {

// Operator tables, lowest precedence first, each ended by 0.
constexpr int l1ops[] = {T_OR, T_SWAP, 0};
constexpr int l2ops[] = {T_XOR, 0};
constexpr int l3ops[] = {T_AND, 0};
constexpr int l4ops[] = {T_EQ, T_NE, 0};
constexpr int l5ops[] = {T_LE, T_GE, T_LT, T_GT, 0};
constexpr int l6ops[] = {T_SHL, T_SHR, 0};
constexpr int l7ops[] = {T_ADD, T_SUB, 0};
constexpr int l8ops[] = {T_MUL, T_DIV, T_MOD, 0};
constexpr int TOP_LEVEL = 8;
const int* const level_ops[TOP_LEVEL + 1] = {nullptr, l1ops, l2ops, l3ops, l4ops, l5ops, l6ops, l7ops, l8ops};

// The level of each token code in the tables above; 0 for a token that is no
// binary operator.
struct LevelTable {
    unsigned char of[T_SWAP + 1];
};
constexpr LevelTable make_levels() {
    LevelTable t{};
    const int* const tables[TOP_LEVEL] = {l1ops, l2ops, l3ops, l4ops, l5ops, l6ops, l7ops, l8ops};
    for (int k = 0; k < TOP_LEVEL; ++k)
        for (const int* op = tables[k]; *op; ++op)
            t.of[*op] = static_cast<unsigned char>(k + 1);
    return t;
}
constexpr LevelTable levels = make_levels();

inline int level_of(int code) { return code > 0 && code <= T_SWAP ? levels.of[code] : 0; }

// constant_operand() called from one place here, so that the data
// directives, which call it for every item, keep it inline.
[[gnu::noinline]] bool constant_at(char* at, char** end, std::uint32_t* value) {
    return constant_operand(at, end, value);
}

// The binary operator that the byte `c` is by itself, as token() reads it
// when no "=", "<" or ">" can follow to make another; 0 for any other byte.
inline int single_operator(char c) {
    switch (c) {
    case '+': return T_ADD;
    case '-': return T_SUB;
    case '*': return T_MUL;
    case '/': return T_DIV;
    case '%': return T_MOD;
    case '&': return T_AND;
    case '|': return T_OR;
    case '^': return T_XOR;
    default: return 0;
    }
}

// Nesting of parentheses and prefix operators in the current expression.
int depth;

// Enters one nesting level; false (the expression fails) beyond the limit.
bool enter() { return ++depth <= EXPR_MAX_DEPTH; }
void leave() { --depth; }

inline bool reloc(int t) { return (t & 3) != 0; }

// token(want), with the test of a pending token made here.
inline bool take(int want) {
    if (ct == 0) return token(want) != 0;
    if (ct != want) return false;
    if (ct != T_END) ct = 0;  // the end stays pending for every level
    return true;
}

// The binary operators of levels `min` to 8 after an operand, left to right,
// each right operand read from the level above its operator's.
//
// The tokens are asked for as eight nested levels, each with its own
// operator table, would ask for them: after an operand the levels from 8
// down, each table in its order, and after a right operand the operator's
// own level again. With a token pending the answer follows from its level
// alone. Only where the text holds no token is each question asked, since
// each one reads the text again and may read further (a ":" or "#" that no
// name precedes is stepped over), and so where the operand ends.
int operators(int min, std::int32_t* v, std::int16_t* t) {
    int k = TOP_LEVEL;
    while (k >= min) {
        int oper = 0;
        if (ct != 0) {
            int level = level_of(ct);
            if (level < min || level > k) return 1;  // a lower level's, or already passed
            k = level;
            oper = ct;
            ct = 0;
        } else {
            for (const int* op = level_ops[k]; *op; ++op)
                if (take(*op)) {
                    oper = *op;
                    break;
                }
            if (!oper) {
                --k;
                continue;
            }
        }
        std::int32_t r = 0;
        std::int16_t tr = 0;
        int ok = k < TOP_LEVEL ? climb(k + 1, &r, &tr) : unary(&r, &tr);
        // The operands are combined also when the right one failed.
        if (!combine(oper, r, tr, v, t)) return 0;
        if (!ok) return 0;
    }
    return 1;
}

// The value and type of the name just scanned (in `stsym`), as an operand:
// its record's value and flags, an external reference, or an undefined name.
void name_value(std::int32_t* v, std::int16_t* t) {
    if (stfind_scanned()) {
        std::int16_t flags = (std::int16_t)(std::int8_t)(lbl_flag & 0xFF);
        *t = flags;
        if (flags & SYM_EXTERNAL) {
            *v = 0;  // an external reference
        } else {
            *v = lbl_value;
            if (gotxr) rederr(stsym_name());  // defined here, yet written as external
        }
        // A SET or EQU name read in pass 2 before its definition there
        // holds pass 1's value: its definition checks that it stays.
        if (pass == 2 && (flags & (SYM_SET | SYM_EQU))) note_value_read(lbl_offset, *v, flags & 3);
    } else if (gotxr) {
        // A new external reference: its record is marked external, so that
        // the next reference (pass 2 meets every one again) finds an
        // external and not a symbol defined here.
        stupdate(addsym_scanned(), 0, SYM_EXTERNAL);
        *t = SYM_EXTERNAL;
    } else {
        underr(stsym_name());
    }
}

// True when the text at `p` (behind a name) is two or more pairs of an
// operator of one character and a common constant right after it, up to the
// end of the operand, whose operators' levels do not rise from left to
// right ("*2-1"): the levels then combine them from left to right. Reads
// the text only.
[[gnu::noinline]] bool constant_chain(const char* p) {
    int level = TOP_LEVEL;
    for (int pairs = 1;; ++pairs) {
        const int oper = single_operator(*p);
        if (!oper || level_of(oper) > level) return false;
        level = level_of(oper);
        std::uint32_t c;
        const int len = common_constant(p + 1, &c);
        if (len == 0) return false;
        p += 1 + len;
        if (single_operator(*p)) continue;
        char* end;
        return pairs >= 2 && constant_at(const_cast<char*>(p - len), &end, &c);
    }
}

// The operators after an operand just read (the scan behind it, no token
// pending, no nesting), as climb(1) reads them after its first operand, and
// the end of the operand as expr_levels() reads it.
int operators_to_end(std::int32_t* value, std::int16_t* type) {
    int ok = operators(1, value, type);
    if (!ok || !token(T_END)) experr();
    return ok;
}

// The pairs that constant_chain() found at `ep`, combined from left to right
// with the absolute value so far; the scanner is left as after the last
// constant and the end.
int chain_at_scan(std::int32_t* value, std::int16_t* type) {
    char* p = ep;
    char* last = p;  // the last constant
    std::uint32_t c = 0;
    while (const int oper = single_operator(*p)) {
        last = p + 1;
        p = last + common_constant(last, &c);
        combine(oper, static_cast<std::int32_t>(c), 0, value, type);
    }
    char* end = nullptr;
    constant_at(last, &end, &c);
    number_read(end, static_cast<std::int32_t>(c));
    return 1;
}

// The operand whose name has just been read (pending in `ct`) and which
// constant_chain() follows. With an absolute value the pairs combine from
// left to right and cannot fail; the scanner is left as after the last
// constant and the end. A relocatable value goes on through the levels from
// the operators after the name. Apart from expr_levels(), which stays small.
[[gnu::noinline]] int name_chain(std::int32_t* value, std::int16_t* type) {
    ct = 0;
    name_value(value, type);
    if (reloc(*type)) return operators_to_end(value, type);
    return chain_at_scan(value, type);
}

// The operator of one character at `at`, whose constant (read up to the end
// of the operand, ending at `end`, of the value `c`) is the last operand,
// combined with the value so far as the levels combine it: the scanner is
// left as they leave it after reading the constant and the end. Whatever the
// operator's level, no other operator is left to take the value first.
int last_pair(char* at, char* end, std::uint32_t c, std::int32_t* value, std::int16_t* type) {
    const int oper = single_operator(*at);
    number_read(end, static_cast<std::int32_t>(c));
    if (combine(oper, static_cast<std::int32_t>(c), 0, value, type)) return 1;
    // The levels read the right operand of a lower level's operator up to
    // the end before they combine it; that of the top level's alone, so that
    // after a failure the scan stays behind the constant, no token pending.
    if (level_of(oper) == TOP_LEVEL) {
        ep = at + 1 + getnum(at + 1);
        ct = 0;
    }
    experr();
    return 0;
}

// last_pair() for the operator at `ep` and the constant after it, which
// ends the operand.
int pair_at_scan(std::int32_t* value, std::int16_t* type) {
    char* end;
    std::uint32_t c;
    constant_at(ep + 1, &end, &c);
    return last_pair(ep, end, c, value, type);
}

// True when a common constant at `p` is the whole rest of the operand.
bool constant_operand_at(const char* p) {
    char* end;
    std::uint32_t c;
    return constant_at(const_cast<char*>(p), &end, &c);
}

// The binary operator that token() reads at `p`, and its length in `*len`;
// 0 when it reads none there.
inline int binary_operator_at(const char* p, int* len) {
    *len = 2;
    switch (p[0]) {
    case '<': return p[1] == '=' ? T_LE : p[1] == '<' ? T_SHL : (*len = 1, T_LT);
    case '>': return p[1] == '=' ? T_GE : p[1] == '>' ? T_SHR : (*len = 1, T_GT);
    case '=': return p[1] == '=' ? T_EQ : 0;
    case '!': return p[1] == '=' ? T_NE : 0;
    default: *len = 1; return single_operator(p[0]);
    }
}

// True when the text at `p` (behind a "(") is a name, a binary operator and
// a name or a common constant, then ")", without blanks between them. Reads
// the text only.
[[gnu::noinline]] bool pair_in_parentheses(const char* p) {
    const char* q = plain_name_end(p);
    int len;
    if (q == nullptr || !binary_operator_at(q, &len)) return false;
    q += len;
    std::uint32_t c;
    if (const int digits = *q >= '0' && *q <= '9' ? common_constant(q, &c) : 0) return q[digits] == ')';
    q = plain_name_end(q);
    return q != nullptr && *q == ')';
}

// The operand that pair_in_parentheses() found behind the pending "(": the
// parentheses are read as primary() reads them, each operand's value taken
// as soon as it is scanned, and the rest of the operand as climb() reads it
// after them; the common rests (an operator and a constant, or pairs of
// them after an absolute value) at once. A failure of the inner operator
// leaves the scan behind the ")", as primary() does, which looks for it also
// then.
[[gnu::noinline]] int parenthesised_pair(std::int32_t* value, std::int16_t* type) {
    ct = 0;
    token(T_NAME);
    name_value(value, type);
    int len;
    const int inner = binary_operator_at(ep, &len);
    ep += len;
    std::int32_t r = 0;
    std::int16_t tr = 0;
    if (*ep >= '0' && *ep <= '9') {
        token(T_NUM);
        r = number;
    } else {
        token(T_NAME);
        name_value(&r, &tr);
    }
    const bool inner_ok = combine(inner, r, tr, value, type);
    ++ep;  // the ")"
    if (!inner_ok) {
        experr();
        return 0;
    }
    char* end;
    std::uint32_t c;
    if (single_operator(*ep) && constant_at(ep + 1, &end, &c)) return last_pair(ep, end, c, value, type);
    if (!reloc(*type) && constant_chain(ep)) return chain_at_scan(value, type);
    return operators_to_end(value, type);
}

// True when the text at `p` (behind a "~") is a name, an operator of one
// character and a common constant up to the end of the operand, without
// blanks between them. Reads the text only.
[[gnu::noinline]] bool name_then_constant(const char* p) {
    const char* q = plain_name_end(p);
    if (q == nullptr || !single_operator(*q)) return false;
    return constant_operand_at(q + 1);
}

// The operand that name_then_constant() found behind the pending "~", read
// as unary() reads it: the name's value inverted and made absolute (a
// relocatable one is a Relocation Error), then the last pair.
[[gnu::noinline]] int inverted_name(std::int32_t* value, std::int16_t* type) {
    ct = 0;
    token(T_NAME);
    name_value(value, type);
    *value = static_cast<std::int32_t>(~static_cast<std::uint32_t>(*value));
    if (reloc(*type)) relerr();
    *type = static_cast<std::int16_t>(*type & ~3);
    return pair_at_scan(value, type);
}

}  // namespace

int expr(std::int32_t* value, std::int16_t* type) {
    // The most common operand, a plain number, is read without the levels.
    *value = 0;
    *type = 0;
    if (plain_number(value)) return 1;
    return expr_levels(value, type);
}

int expr_levels(std::int32_t* value, std::int16_t* type) {
    token_clear();
    depth = 0;
    *value = 0;
    *type = 0;
    if (token(T_END)) return 1;  // empty operand: 0, absolute, no error
    // A name alone, which the end of the operand follows: taken as primary()
    // takes it and the end read as operators() reads it, without asking
    // every level for the token that is pending.
    if (ct == T_NAME && (*ep == ',' || atend(*ep))) {
        ct = 0;
        name_value(value, type);
        token(T_END);
        return 1;
    }
    // A name, one operator of a single character and one of the common
    // constants right after it, up to the end of the operand ("K+5"):
    // whatever the operator's level, the value is the name's combined with
    // the constant, and the scanner is left as the levels leave it after
    // reading the constant and the end.
    if (ct == T_NAME && single_operator(*ep)) {
        char* const at = ep;
        char* end;
        std::uint32_t c;
        if (constant_at(at + 1, &end, &c)) {
            ct = 0;
            name_value(value, type);
            return last_pair(at, end, c, value, type);
        }
    }
    // A name that pairs of an operator and a constant follow ("K*2-1").
    if (ct == T_NAME && constant_chain(ep)) return name_chain(value, type);
    // Two names and an operator in parentheses, then an operator and a
    // constant ("(K1+K2)/2"); a name inverted by "~", then an operator and a
    // constant ("~K&0FFFFH").
    if (ct == T_LPAR && pair_in_parentheses(ep)) return parenthesised_pair(value, type);
    if (ct == T_NOT && name_then_constant(ep)) return inverted_name(value, type);
    int ok = climb(1, value, type);
    if (!ok || !token(T_END)) experr();
    return ok;
}

int climb(int min, std::int32_t* v, std::int16_t* t) {
    if (!unary(v, t)) return 0;
    return operators(min, v, t);
}

bool combine(int oper, std::int32_t r, std::int16_t tr, std::int32_t* v, std::int16_t* t) {
    *v = binary(*v, oper, r);
    int tl = *t & 3;
    *t = (std::int16_t)((*t | tr) & ~3);
    int rr = tr & 3;

    bool allowed;
    bool result_reloc = false;
    if (!tl && !rr) {
        allowed = true;
    } else if (!tl) {
        allowed = oper == T_ADD;
        result_reloc = true;
    } else if (!rr) {
        allowed = oper == T_ADD || oper == T_SUB;
        result_reloc = true;
    } else {
        allowed = oper == T_SUB || (oper >= T_EQ && oper <= T_GT);
    }
    if (!allowed) return false;
    if (result_reloc) *t = (std::int16_t)(*t | 1);
    return true;
}

std::int32_t binary(std::int32_t left, int oper, std::int32_t right) {
    const std::uint32_t l = (std::uint32_t)left, r = (std::uint32_t)right;
    switch (oper) {
    case T_OR: return (std::int32_t)(l | r);
    case T_XOR: return (std::int32_t)(l ^ r);
    case T_AND: return (std::int32_t)(l & r);
    case T_EQ: return left == right;
    case T_NE: return left != right;
    case T_LE: return left <= right;
    case T_GE: return left >= right;
    case T_LT: return left < right;
    case T_GT: return left > right;
    case T_SHR: {
        unsigned n = r & 0xFFu;
        if (n >= 32) return left < 0 ? -1 : 0;
        // Arithmetic shift written without relying on signed shifts.
        return left < 0 ? (std::int32_t) ~(~l >> n) : (std::int32_t)(l >> n);
    }
    case T_SHL: {
        unsigned n = r & 0xFFu;
        return n >= 32 ? 0 : (std::int32_t)(l << n);
    }
    case T_ADD: return (std::int32_t)(l + r);
    case T_SUB: return (std::int32_t)(l - r);
    case T_MUL: return (std::int32_t)(l * r);
    case T_DIV:
        if (right == 0) {
            experr();
            return 0;
        }
        if (right == -1) return (std::int32_t)(0u - l);  // INT32_MIN / -1 wraps
        return left / right;
    case T_MOD:
        if (right == 0) {
            experr();
            return 0;
        }
        if (right == -1) return 0;
        return left % right;
    default: return 0;  // the swap byte as a binary operator has no arithmetic
    }
}

int unary(std::int32_t* v, std::int16_t* t) {
    int op = 0;
    if (take(T_NOT))
        op = T_NOT;
    else if (take(T_SWAP))
        op = T_SWAP;
    else if (take(T_LNOT))
        op = T_LNOT;
    else if (take(T_SUB))
        op = T_SUB;
    else
        return primary(v, t);

    if (!enter()) return 0;
    int ok = unary(v, t);
    leave();
    if (!ok) return 0;

    std::uint32_t x = (std::uint32_t)*v;
    if (op == T_SWAP) {
        if ((x & 0xFF00u) == 0)
            x = ((x << 4) | ((x >> 4) & 0x0Fu)) & 0xFFu;
        else
            x = (x << 8) | ((x >> 8) & 0xFFu);
        *v = (std::int32_t)x;
        *t = (std::int16_t)(*t & ~3);
        return 1;
    }
    if (op == T_NOT)
        x = ~x;
    else if (op == T_LNOT)
        x = (x == 0);
    else
        x = 0u - x;
    *v = (std::int32_t)x;
    if (reloc(*t)) relerr();
    *t = (std::int16_t)(*t & ~3);
    return 1;
}

int primary(std::int32_t* v, std::int16_t* t) {
    if (take(T_LPAR)) {
        if (!enter()) return 0;
        int ok = climb(1, v, t);
        leave();
        // The ")" is looked for (and consumed) also after a failure inside
        // the parentheses, so the scan of the operand goes on behind it.
        return take(T_RPAR) ? ok : 0;
    }
    *v = 0;
    *t = 0;
    if (take(T_NUM)) {
        *v = number;
        return 1;
    }
    if (take(T_LOC)) {
        *v = iloc;
        *t = 1;
        return 1;
    }
    if (take(T_NAME)) {
        name_value(v, t);
        return 1;
    }
    return 0;
}
