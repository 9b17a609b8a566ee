// Line errors (collected per line in `lerr`, reported in pass 2 by gripe) and
// the fatal messages that end the run with status 7.
#ifndef ASSEMBLER_DIAGNOSTICS_H
#define ASSEMBLER_DIAGNOSTICS_H

extern int lerr;  // line error flags of the current line

void numerr();  // 0x0002 "! Bad Number  "
void experr();  // 0x0004 "! Bad Expression  "
void laberr();  // 0x0008 "! Bad Label  "
void oprerr();  // 0x0010 "! Bad Operation  "
void rederr();  // 0x0020 "! Redundant Definition  "
void symerr();  // 0x0040 "! Bad Symbol  "
void relerr();  // 0x0080 "! Relocation Error  "
void underr();  // 0x0100 "! Undefined Symbol  "
void parerr();  // 0x0200 "! Bad parameter  "
void rngerr();  // 0x0400 "! Range Error  "
void phserr();  // 0x0800 "! Phase Error  "

// Prints the line's errors (pass 2 only) and sets `err`.
void gripe();

// `str` on stdlst, then the run ends with status 7.
[[noreturn]] void error(const char* str);
// `str1`, then as error(str2).
[[noreturn]] void error2(const char* str1, const char* str2);
// `str1` and `str2` on stdlst; returns.
void puts2(const char* str1, const char* str2);

void diagnostics_reset();

#endif
