// The progress line: "compiling NAME, Pass:P line:N" and the include file,
// ended by a carriage return, written to the standard output for every
// source line of both passes.
#ifndef ASSEMBLER_PROGRESS_H
#define ASSEMBLER_PROGRESS_H

// Looks at what the standard output is (a terminal, the null device, a
// file or a pipe), gives it a large buffer unless it is a terminal, and
// forgets the last line made. keld_main calls it before every run.
void progress_start();
// Writes the progress line of the current line (pass, `srcfn`, `lin`,
// `include`, `inc_fn`).
void progress_line();
// Whether progress_line() writes or makes anything (not with the standard
// output on the null device, nor with --quiet).
bool progress_shown();
// Draws the progress line of the last line when a terminal's rate limit held
// it back; called before other output reaches the standard output.
void progress_flush();

#endif
