// The paged listing (-L) and the symbol table at its end.
#ifndef ASSEMBLER_LISTING_H
#define ASSEMBLER_LISTING_H

#include <cstdint>

// The position of the listing, written only here (tests place the listing
// on a page through them).
extern int lline;  // lines on the current page
extern int lpage;  // page number
extern int ccnt;   // columns used in the code field or symbol row

// Whether the current line goes into a listing (-L, pass 2).
bool listing_on();
// A new page for the next pass: page 0, full, so that a header comes first.
void listing_begin_pass();
// Starts the listing line of a new statement: line number and address.
void begline();
// Ends the listing line: the statement text the first time, else a line feed.
void endline();
// Lists the low `sz` bytes of `value`, low byte first, followed by `mark`
// (the relocation mark or the "=" of a value definition).
void listcode(std::int32_t value, int sz, const char* mark);
// listcode(value, sz, " "): the absolute bytes of code and data.
void listbytes(std::int32_t value, int sz);
int begpage();
// Starts the symbol table: a fresh row, on a new page or after a line feed.
void begsymbols();
void show(const unsigned char* cp);

void listing_reset();

#endif
