// STUB: replaced by the real encoder.
#include "encode.h"
std::int32_t loc, iloc, field;
std::int16_t type;
int item;
int domach() { return 0; }
void domac2(const std::uint16_t*) {}
void genabs(int sz) { loc += sz; }
void genrel(int sz) { loc += sz; iloc = loc; }
void encode_reset() { loc = iloc = field = 0; type = 0; item = 0; }
