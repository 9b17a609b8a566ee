// STUB: replaced by the real evaluator.
#include "expr.h"
int expr(std::int32_t* v, std::int16_t* t) { *v = 0; *t = 0; return 1; }
int level1(std::int32_t*, std::int16_t*) { return 0; }
int level2(std::int32_t*, std::int16_t*) { return 0; }
int level3(std::int32_t*, std::int16_t*) { return 0; }
int level4(std::int32_t*, std::int16_t*) { return 0; }
int level5(std::int32_t*, std::int16_t*) { return 0; }
int level6(std::int32_t*, std::int16_t*) { return 0; }
int level7(std::int32_t*, std::int16_t*) { return 0; }
int level8(std::int32_t*, std::int16_t*) { return 0; }
int down(const int*, int (*)(std::int32_t*, std::int16_t*), std::int32_t*, std::int16_t*) { return 0; }
int down2(int, int (*)(std::int32_t*, std::int16_t*), std::int32_t*, std::int16_t*) { return 0; }
std::int32_t binary(std::int32_t, int, std::int32_t) { return 0; }
int unary(std::int32_t*, std::int16_t*) { return 0; }
int primary(std::int32_t*, std::int16_t*) { return 0; }
