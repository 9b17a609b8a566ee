// STUB: replaced by the real symbol table.
#include "symbols.h"
std::uint8_t* stptr;
std::int32_t lbl_value, lbl_offset, lbl_offset1;
std::uint16_t lbl_flag;
int stn;
int stfind() { return 0; }
void addsym() {}
int stupdate() { return 1; }
std::int32_t cur_value() { return 0; }
int cur_flags() { return 0; }
void set_cur(std::int32_t, int) {}
void symbols_flush() {}
void symbols_reset() {}
