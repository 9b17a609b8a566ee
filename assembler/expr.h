// The expression evaluator: eight precedence levels, prefix operators and
// operands, over signed 32-bit values with a 16-bit value type.
#ifndef ASSEMBLER_EXPR_H
#define ASSEMBLER_EXPR_H

#include <cstdint>

// Deepest nesting of parentheses and prefix operators that one expression may
// use; deeper nesting fails the expression instead of exhausting the stack.
constexpr int EXPR_MAX_DEPTH = 1000;

// Evaluates the operand at `ep` into `*value` and `*type`; 0 when it fails.
int expr(std::int32_t* value, std::int16_t* type);
// expr() for an operand that plain_number() did not take (it reads the
// operand by the levels alone).
int expr_levels(std::int32_t* value, std::int16_t* type);
// The operand and the binary operators of levels `min` (1 to 8) and above;
// climb(1, ...) reads a whole expression, as far as it goes.
int climb(int min, std::int32_t* v, std::int16_t* t);
// Combines the left operand *v/*t with the right operand r/tr of the binary
// operator `oper` under the relocation rules; false when they forbid it
// (*v holds the result all the same).
bool combine(int oper, std::int32_t r, std::int16_t tr, std::int32_t* v, std::int16_t* t);
std::int32_t binary(std::int32_t left, int oper, std::int32_t right);
int unary(std::int32_t* v, std::int16_t* t);
int primary(std::int32_t* v, std::int16_t* t);

#endif
