// The expression evaluator: eight precedence levels, prefix operators and
// operands, over signed 32-bit values with a 16-bit value type.
#ifndef ASSEMBLER_EXPR_H
#define ASSEMBLER_EXPR_H

#include <cstdint>

// Deepest nesting of parentheses and prefix operators that one expression may
// use; deeper nesting fails the expression instead of exhausting the stack.
constexpr int EXPR_MAX_DEPTH = 1000;

int expr(std::int32_t* value, std::int16_t* type);
int level1(std::int32_t* v, std::int16_t* t);
int level2(std::int32_t* v, std::int16_t* t);
int level3(std::int32_t* v, std::int16_t* t);
int level4(std::int32_t* v, std::int16_t* t);
int level5(std::int32_t* v, std::int16_t* t);
int level6(std::int32_t* v, std::int16_t* t);
int level7(std::int32_t* v, std::int16_t* t);
int level8(std::int32_t* v, std::int16_t* t);
int down(const int* ops, int (*level)(std::int32_t*, std::int16_t*), std::int32_t* v, std::int16_t* t);
int down2(int oper, int (*level)(std::int32_t*, std::int16_t*), std::int32_t* v, std::int16_t* t);
std::int32_t binary(std::int32_t left, int oper, std::int32_t right);
int unary(std::int32_t* v, std::int16_t* t);
int primary(std::int32_t* v, std::int16_t* t);

#endif
