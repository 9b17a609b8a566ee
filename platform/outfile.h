// Outputs that are never seen half-written, and the process guards that go
// with them.
//
// A program writes its result file under a temporary name in the directory of
// the final name and renames it over the final name only when the file is
// complete, so an interrupted run or two runs writing one file never leave a
// truncated or mixed file under the final name. The temporary files that are
// open are known to an interrupt handler, which removes them when SIGINT,
// SIGTERM or SIGHUP ends the program.
#ifndef PLATFORM_OUTFILE_H
#define PLATFORM_OUTFILE_H

#include <string>

namespace dos {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes the place of a standard stream (and
// receives what is written to it). Call it first thing in main().
void guard_std_descriptors();

// Installs the handler for SIGINT, SIGTERM and SIGHUP: it removes every
// temporary file of an OutFile that is still open and ends the program by the
// signal's default action, which the shell reports as status 128 + the signal
// number (and which stops a script or loop that ran the program, as a plain
// exit status would not). A signal that was ignored when the program started
// (nohup, a background job of a shell) stays ignored.
void install_interrupt_cleanup();

// The status of a program that an interrupt ended: 128 + the signal (the exit
// status the handler gives if the signal's default action did not end it).
constexpr int interrupt_status(int signo) { return 128 + signo; }

// One output file written under a temporary name and renamed when complete.
//
//   OutFile out;
//   int fd = out.open("PROG.BIN");   // the temporary file, or -1
//   ... write to fd ...
//   out.commit();                    // renamed over PROG.BIN
//
// An OutFile destroyed, or discarded, before commit() removes its temporary
// file and leaves the final name as it was.
//
// Written in place instead, with no temporary file: a final name that is a
// device, FIFO or socket (such as /dev/null: there are no contents to keep,
// and a file renamed over it would take the device's place), and an existing
// regular file in a directory where no new file may be created (the file
// itself may still be writable).
class OutFile {
public:
    OutFile() = default;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    ~OutFile();

    // Creates the temporary file for `final_name`: the final path is
    // resolve(final_name) (so an existing file of that name in another case is
    // the one replaced); the temporary file is created beside it, with the
    // permissions that the final file has (or, for a new file, 0666 less the
    // umask). Opens the final path itself when it is written in place (see
    // above). Returns the descriptor, or -1 with errno set.
    int open(const char* final_name);

    // The descriptor of the open temporary file, or -1.
    int fd() const { return fd_; }

    // The path of the temporary file (to read back what was written); empty
    // when the file is written in place.
    const std::string& temp_path() const { return temp_; }

    // The path that commit() renames the file to.
    const std::string& final_path() const { return final_; }

    // Closes the temporary file and renames it over the final path. False
    // (errno set) when closing or renaming fails; the temporary file is then
    // removed. A file written in place is only closed.
    bool commit();

    // Closes and removes the temporary file, if one is open (a file written in
    // place is only closed).
    void discard();

private:
    int open_in_place(int flags);

    int fd_ = -1;
    int slot_ = -1;  // its place in the interrupt handler's list
    std::string temp_;
    std::string final_;
};

// True when the two names lead to the same existing file (the same device and
// inode), as a program must know before it writes over its own input.
bool same_file(const char* a, const char* b);

}  // namespace dos

#endif
