// The run driver: command line, the two passes over the source files and
// the run summary. It orchestrates the modules and owns
// nothing that they need.
#ifndef ASSEMBLER_DRIVER_H
#define ASSEMBLER_DRIVER_H

// The whole assembly; returns the exit status. main() only calls this.
int keld_main(int argc, char** argv);

// Resets every module's state to its value at program start, so that
// keld_main() may run more than once in one process (tests, fuzzing).
void keld_reset();

void getsw(int argc, char** argv);
[[noreturn]] void usage();
int extend(char* fn, const char* ext1, const char* ext2);
void pass1(int argc, char** argv);
void pass2(int argc, char** argv);
void exit_clear();
void dopass(int argc, char** argv);
void dopopinc();

#endif
