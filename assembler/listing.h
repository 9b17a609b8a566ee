// The paged listing (-L) and the symbol table at its end.
#ifndef ASSEMBLER_LISTING_H
#define ASSEMBLER_LISTING_H

extern int lline;  // lines on the current page
extern int lpage;  // page number
extern int ccnt;   // columns used in the code field or symbol row
extern int part1;  // the statement text has been written

void begline();
void endline();
void listcode(int sz, const char* suff);
int begpage();
void show(const unsigned char* cp);

void listing_reset();

#endif
