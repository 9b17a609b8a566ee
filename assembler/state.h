// The state that the whole run shares: the statement being assembled and its
// scan positions, the pass, the switches, the listing stream, the file
// names, the include stack, the line counts, the location counter, the
// error flags and the per-line modes of the pass loop.
//
// This is the one header that declares variables several files write. Each
// is listed with the files that write it and the files that read it; state
// that only one file needs is kept inside that file. Everything here keeps
// its value for the whole run; state_reset() restores the values of program
// start (keld_main does it before every run, so that one process can run
// several assemblies: unit tests, fuzzing).
#ifndef ASSEMBLER_STATE_H
#define ASSEMBLER_STATE_H

#include <cstdint>
#include <cstdio>

#include "outstream.h"

namespace dos {
class TextReader;
}

// Deepest nesting of INCLUDE files.
constexpr int MAX_INCLUDE = 10;

// ---- the statement ----

// The current statement, NUL-terminated, with its line feed as read.
// Written by: driver (each line read), macros (a replayed line, parameter
// substitution), statements (string escapes rewritten in place).
// Read by: everyone that scans the statement; listing (the statement text),
// diagnostics (the text after "-> ").
extern char line[256];
// Scan position of the statement handlers in `line`.
// Written by: macros (the field classified, the parameters), statements.
// Read by: statements, macros, encode, includes (the file name operand).
extern char* lp;
// Scan position of the expression evaluator.
// Written by: scanner (token), statements and encode (where an operand
// starts), tests.
// Read by: scanner, statements (where an operand ended).
extern char* ep;

// ---- the run ----

// 1 or 2. Written by: driver (start of each pass). Read by: every module
// whose work differs between the passes.
extern int pass;
// 1 with -L. Written by: driver (command line). Read by: listing, object
// (the symbol table is listed), diagnostics (the form of an error line).
extern int list;
// 1 with -C. Written by: driver (command line). Read by: scanner (names are
// upper-cased without it), symbols (names compare without regard to case).
extern int casesens;
// The listing and message stream: the standard output, or the .LST file
// once -L has opened it (see outstream.h). Attached or adopted by: driver;
// synced by: includes, driver (before a file is opened), inputs (before a
// block of a file the run writes is read); flushed by: driver (end of pass
// 2, exit), image (before the object file is read back). Written by: listing,
// diagnostics, object (the line after the symbol table, the write error
// message), driver (usage).
extern dos::OutStream stdlst;

// ---- the files ----

// The object file name, upper case, ".OBJ"; ".BIN" once the image is made.
// Written by: driver (command line), image (the image's name).
// Read by: driver, object (the name record), image.
extern char objfn[132];
// The listing file name, ".LST". Written and read by: driver.
extern char lstfn[132];
// The command-line source file being read. Written by: driver.
// Read by: diagnostics, listing (page header), includes (messages, $MODULE),
// progress.
extern char srcfn[132];
// The object file that exit_clear() deletes when the run ends; empty until
// the image has been made. Written by: image. Read by: driver.
extern char tmpfn[256];
// The object file's descriptor during pass 2, -1 otherwise. Written by:
// driver (created for pass 2, closed at its end or on exit). Read by: object.
extern int rel_handle;
// The file being read: a command-line source or an include file.
// Written by: driver (opened, closed, back to the including file),
// includes (an include file opened). Read by: driver.
extern dos::TextReader* srcfd;

// ---- the include stack ----

// Include files open. Written by: includes (one more), driver (back to the
// including file, and 0 on exit). Read by: driver, progress, listing, includes.
extern int include;
// The including files' readers and line numbers, indexed by the depth at
// which they were left. Written by: includes, driver (back to the file).
// Read by: driver.
extern dos::TextReader* inc_fd[MAX_INCLUDE];
extern std::int32_t inc_lin[MAX_INCLUDE];
// The name given to the last INCLUDE or BINCLUDE. Written by: includes;
// listing (upper-cased for the page header, and so placed by $MODULE).
// Read by: progress, listing, includes.
extern char inc_fn[257];

// ---- counting ----

// Line number within the file being read. Written by: driver (each line,
// start of a pass, back from an include file), includes (0 in a new include
// file). Read by: driver, progress, diagnostics, listing, includes ($LINE,
// messages).
extern std::int32_t lin;
// Lines processed in this pass, replayed lines included. Written by: driver.
// Read by: macros (whether a definition came before a line), driver (fuzz
// builds' line limit).
extern std::int32_t passlin;
// The location counter, 0 at the start of each pass. Written by: driver
// (start of a pass), encode (every emitted or counted unit), statements
// (DS). Read by: encode, statements, listing
// (the address column), object (the image size after pass 1).
extern std::int32_t loc;
// What "$" yields: the address of the statement or of the data item.
// Written by: encode, statements. Read by: expr.
extern std::int32_t iloc;

// ---- errors and modes ----

// The line error flags of the current line (LineError bits). Written by:
// diagnostics (the setters), driver (cleared for each line). Read by:
// diagnostics (gripe).
extern int lerr;
// A line error was reported, or an output file failed. Written by:
// diagnostics (gripe), driver. Read by: driver (the run's outcome).
extern int err;
// END met: stop reading the current file. Written by: statements (END),
// driver (cleared for each file). Read by: driver.
extern int eom;
// Recording a macro definition. Written and read by: driver (MACRO, ENDM);
// read by: macros (no invocation while recording).
extern int defmode;
// Replaying a macro. Written by: driver (invocation, ENDM), macros (a
// replay that runs out of lines). Read by: driver, macros.
extern int expmode;

// Restores every variable above to its value at program start.
void state_reset();

#endif
