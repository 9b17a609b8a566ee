// STUB: replaced by the real listing.
#include "listing.h"
int lline, lpage, ccnt, part1;
void begline() {}
void endline() {}
void listcode(int, const char*) {}
int begpage() { return 0; }
void show(const unsigned char*) {}
void listing_reset() { lline = 100; lpage = 0; ccnt = 0; part1 = 0; }
