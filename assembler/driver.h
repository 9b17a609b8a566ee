// The run driver: command line, the two passes over the source files, the
// progress line, the run summary and the one exit path of the program.
#ifndef ASSEMBLER_DRIVER_H
#define ASSEMBLER_DRIVER_H

#include <cstdint>
#include <cstdio>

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

// Ends the run with `status`: flushes and closes the open files, runs
// exit_clear() and leaves keld_main() with that status. Never returns.
[[noreturn]] void keld_exit(int status);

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
void progress_line();
// Draws the progress line of the last line when a terminal's rate limit held
// it back; called before other output reaches the standard output.
void progress_flush();

// Size of the macro buffer allocated by pass1(): the block runs from `mt`
// to `mt` + MACRO_BUFFER_SIZE, and `mtend` lies 256 bytes before its end.
constexpr std::size_t MACRO_BUFFER_SIZE = 1u << 20;

extern char objfn[132];     // object file name, upper case, ".OBJ"
extern char lstfn[132];     // listing file name, ".LST"
extern char srcfn[132];     // command-line source file being read
extern char tmpfn[256];     // object file deleted when the run ends
extern int list;            // 1 with -L
extern int casesens;        // 1 with -C
extern int pass;            // 1 or 2
extern int err;             // a line error was reported or the object write failed
extern std::FILE* stdlst;   // listing and message stream
extern int rel_handle;      // object file descriptor during pass 2
extern std::FILE* outrel;   // stream on rel_handle; closing it closes the file
extern std::uint8_t* st;    // the current symbol record, 38 bytes
extern std::uint8_t* mt;    // macro buffer start
extern std::uint8_t* mtnext;  // first free byte of the macro buffer
extern std::uint8_t* mtend;   // highest address at which an entry may begin

extern char line[256];      // the current statement, NUL-terminated, with its LF
extern char* lp;            // scan position of the statement handlers
extern std::FILE* srcfd;    // the file being read
extern std::int32_t lin;    // line number within the file being read
extern std::int32_t passlin;  // lines processed in this pass, replayed lines included
extern int eom;             // END met: stop reading the current file
extern int defmode;         // recording a macro definition
extern int expmode;         // replaying a macro

// getint/putint: a 32-bit value as four bytes, low byte first, any alignment.
std::int32_t getint(const std::uint8_t* p);
void putint(std::uint8_t* p, std::int32_t v);

#endif
