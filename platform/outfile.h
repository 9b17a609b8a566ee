// Outputs that are never seen half-written, and the process guards that go
// with them.
//
// A program writes its result file under a temporary name in the directory of
// the final name and renames it over the final name only when the file is
// complete, so an interrupted run or two runs writing one file never leave a
// truncated or mixed file under the final name. The temporary files that are
// open are known to an interrupt handler, which removes them when one of the
// ENDING_SIGNALS ends the program.
#ifndef PLATFORM_OUTFILE_H
#define PLATFORM_OUTFILE_H

#include <signal.h>

#include <string>

namespace dos {

// The signals whose default action ends a run and which the interrupt handler
// catches to clean up first: Ctrl-C, kill, a closed terminal, Ctrl-\, and a
// write to a pipe whose reader has gone (`keld BIG | head -1`).
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes the place of a standard stream (and
// receives what is written to it). Call it first thing in main().
void guard_std_descriptors();

// Installs the handler for the ENDING_SIGNALS: it removes every temporary
// file of an OutFile that is still open (and the files of
// remove_on_interrupt()) and ends the program by the signal's default action,
// which the shell reports as status 128 + the signal number (and which stops
// a script or loop that ran the program, as a plain exit status would not).
// A signal that is ignored when the program starts (nohup) stays ignored.
// SIGXFSZ is ignored, so that a write past the file size limit fails with
// EFBIG and is reported as any failed write is.
void install_interrupt_cleanup();

// Adds `path` to the files that the interrupt handler removes: a file that the
// program writes under its own name but that is of no use once the run is
// cut short. Returns its place in the list, for forget_on_interrupt(), or -1
// when the list is full or the path too long.
int remove_on_interrupt(const char* path);

// Takes the file of remove_on_interrupt()'s `slot` off the list again (the
// file itself stays); a slot of -1 is ignored.
void forget_on_interrupt(int slot);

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
// A final name that is an existing file of another kind than a regular file
// (a device such as /dev/null, a FIFO) cannot be replaced by a rename and is
// not half-written in the sense above: it is opened and written directly, and
// commit() only closes it; temp_path() is then empty. So is an existing file
// that may be written in a directory where no new file may be created.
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
    // umask). Returns its descriptor, or -1 with errno set.
    int open(const char* final_name);

    // The descriptor of the open temporary file, or -1.
    int fd() const { return fd_; }

    // The path of the temporary file (to read back what was written).
    const std::string& temp_path() const { return temp_; }

    // The path that commit() renames the file to.
    const std::string& final_path() const { return final_; }

    // The file that fd() writes: the temporary file, or the final file when
    // it is written in place (to read back what was written).
    const std::string& written_path() const { return direct_ ? final_ : temp_; }

    // Closes the temporary file and renames it over the final path. False
    // (errno set) when closing or renaming fails; the temporary file is then
    // removed.
    bool commit();

    // Closes and removes the temporary file, if one is open.
    void discard();

private:
    int open_direct();
    // Takes the temporary file off the interrupt handler's list, removing it
    // first when `remove` (it was not renamed into place).
    void drop_temp(bool remove);

    int fd_ = -1;
    int slot_ = -1;        // its place in the interrupt handler's list
    bool direct_ = false;  // fd_ is the final file itself, written in place
    std::string temp_;
    std::string final_;
};

// Writes `text` as the whole of the file `name` through an OutFile; false
// (errno set) when it cannot be created, written or renamed into place.
bool write_whole_file(const char* name, const std::string& text);

// True when the two names lead to the same existing file (the same device and
// inode), as a program must know before it writes over its own input.
bool same_file(const char* a, const char* b);
// The same for the open file `fd` and the file `name`, or the open file
// `other`.
bool same_file(int fd, const char* name);
bool same_file(int fd, int other);

}  // namespace dos

#endif
