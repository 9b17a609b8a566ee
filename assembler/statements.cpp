// STUB: being written.
#include "statements.h"
int endt;
std::uint16_t endv;
void dolabel() {}
void doval(int) {}
int onexpr() { return 1; }
void doasm() {}
int aifind() { return -2; }
void dodat(int) {}
void dods(int) {}
void doend() {}
void statements_reset() { endt = 0; endv = 0; }
