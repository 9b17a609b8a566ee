// --symbols=FILE: the symbol table as text, one line per record of
// keldsym.sym in file order: the value as 8 upper-case hexadecimal digits,
// a blank, the name.
#ifndef ASSEMBLER_SYMLIST_H
#define ASSEMBLER_SYMLIST_H

// Writes the table when --symbols was given (after pass 2). When the file
// cannot be written the run ends with "! Can't write FILE", status 1.
void write_symbol_list();

#endif
