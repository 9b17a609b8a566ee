// Line errors (collected per line in `lerr`, reported in pass 2 by gripe),
// the fatal messages, and the one exit path of the run with its statuses.
#ifndef ASSEMBLER_DIAGNOSTICS_H
#define ASSEMBLER_DIAGNOSTICS_H

#include <string>

#include "state.h"

// Exit statuses of the assembler.
enum ExitStatus {
    EXIT_OK = 0,      // assembled without error; the image is written
    EXIT_ERRORS = 1,  // line errors, or the object or image file failed
    EXIT_NOMEM = 6,   // no memory for the macro buffer
    EXIT_FATAL = 7,   // every fatal stop
};

// Thrown by keld_exit() and caught by keld_main(), so that every exit, from
// any depth, closes the files and runs exit_clear() on one path.
struct KeldExit {
    int status;
};

// Ends the run with `status`: keld_main() catches it, flushes and closes
// the open files, runs exit_clear() and returns that status. Never returns.
[[noreturn]] void keld_exit(int status);

// The line error flags: the bits of `lerr`, one per message, printed in the
// order of their bits.
enum LineError {
    ERR_NUMBER = 0x0002,      // "! Bad Number  "
    ERR_EXPRESSION = 0x0004,  // "! Bad Expression  "
    ERR_LABEL = 0x0008,       // "! Bad Label  "
    ERR_OPERATION = 0x0010,   // "! Bad Operation  "
    ERR_REDEFINED = 0x0020,   // "! Redundant Definition  "
    ERR_SYMBOL = 0x0040,      // "! Bad Symbol  "
    ERR_RELOCATION = 0x0080,  // "! Relocation Error  "
    ERR_UNDEFINED = 0x0100,   // "! Undefined Symbol  "
    ERR_PARAMETER = 0x0200,   // "! Bad parameter  "
    ERR_RANGE = 0x0400,       // "! Range Error  "
    ERR_PHASE = 0x0800,       // "! Phase Error  "
};

void numerr();  // ERR_NUMBER
void experr();  // ERR_EXPRESSION
void relerr();  // ERR_RELOCATION
void parerr();  // ERR_PARAMETER
void rngerr();  // ERR_RANGE
void phserr();  // ERR_PHASE: pass 2 placed a label, or ended, elsewhere than pass 1

// The setters of the errors about one name, with the name (or, for Bad
// Operation, the word that is no operation), which --error-format=gnu shows:
// "Undefined Symbol 'H'". A line keeps the name given with the first error
// of each kind.
void laberr(const std::string& name);
void oprerr(const std::string& word);
void rederr(const std::string& name);
void symerr(const std::string& name);
void underr(const std::string& name);

// The function that gripe calls after reporting a line with Bad Operation,
// with the line's word; none by default.
void set_operation_note(void (*note)(const std::string& word));

// Prints the line's errors (pass 2 only) and sets `err`.
void gripe();

// `str` on stdlst, then the run ends with status 7.
[[noreturn]] void error(const char* str);
// `str1`, then as error(str2).
[[noreturn]] void error2(const char* str1, const char* str2);
// `str1` and `str2` on stdlst; returns.
void puts2(const char* str1, const char* str2);
// "! Can't write NAME" on stderr and the end of the run with status 1: a file
// that a long option asked for could not be written.
[[noreturn]] void cannot_write(const char* name);

// The function that draws a progress line still held back (the driver's);
// it is called before a message or the end of the run reaches the console,
// so that the two do not mix. None by default.
void set_console_flush(void (*flush)());

#endif
