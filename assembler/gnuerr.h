// --error-format=gnu: diagnostics in the form editors and build tools read,
// one line each on the standard error stream:
//   FILE:LINE: error: TEXT            a line error ("Undefined Symbol 'H'")
//   FILE:LINE: note: expanded: LINE   after an error in a replay: the line
//                                     with its parameters put in
//   FILE:LINE: note: in expansion of macro NAME   then the call
//   FILE:LINE: fatal error: TEXT      a fatal stop ("fatal error: TEXT"
//                                     when there is no current line)
// FILE and LINE come from origin.h; TEXT is the message without its "! "
// and its trailing blanks.
#ifndef ASSEMBLER_GNUERR_H
#define ASSEMBLER_GNUERR_H

#include <string>

// True with --error-format=gnu.
bool gnu_format();

// A line error of the current line; `msg` as the old report writes it
// ("! Undefined Symbol  "), `subject` the name it concerns ("" for none),
// shown as "Undefined Symbol 'H'". A replayed line is followed by the note
// "expanded: TEXT" with `line`, the line as its parameters made it.
void gnu_error(const char* msg, const std::string& subject, const char* line);

// A fatal stop at the current line. `msg` as the old message writes it
// (line feeds, bells and blanks around it are dropped); `name`, when given,
// is the file name the old message puts before it.
void gnu_fatal(const char* msg, const char* name = nullptr);

// With --error-format=gnu: the fatal message printf(fmt, ...) through
// gnu_fatal, and true; without it nothing, and false, so that the caller
// writes the old message.
bool gnu_fatalf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
