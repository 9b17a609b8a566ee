#include "outfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dosfs.h"

namespace dos {

namespace {

// The temporary files that are open, as fixed buffers so that the interrupt
// handler can read them without allocating. A slot is in use while its first
// byte is not NUL; the handler only reads.
constexpr int MAX_TEMPS = 8;
constexpr std::size_t TEMP_PATH_MAX = PATH_MAX;
char temp_paths[MAX_TEMPS][TEMP_PATH_MAX];
volatile sig_atomic_t temp_used[MAX_TEMPS];

int claim_slot(const std::string& path) {
    if (path.size() >= TEMP_PATH_MAX) return -1;
    for (int i = 0; i < MAX_TEMPS; ++i) {
        if (temp_used[i]) continue;
        std::memcpy(temp_paths[i], path.c_str(), path.size() + 1);
        temp_used[i] = 1;
        return i;
    }
    return -1;
}

void release_slot(int slot) {
    if (slot < 0) return;
    temp_used[slot] = 0;
    temp_paths[slot][0] = '\0';
}

extern "C" void on_interrupt(int signo) {
    for (int i = 0; i < MAX_TEMPS; ++i)
        if (temp_used[i]) ::unlink(temp_paths[i]);
    // The program then ends by the signal itself, as any interrupted program
    // does: the shell reports status 128 + the signal, and a shell script or
    // loop that ran the program stops too (one that sees a plain exit status
    // takes the interrupt as handled and goes on with its next command).
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signo, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signo);
    ::_exit(interrupt_status(signo));
}

// The set of the signals that end a run with the clean-up.
sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : ENDING_SIGNALS)
        sigaddset(&set, signo);
    return set;
}

// Blocks the ending signals while a slot changes, so the handler never sees
// a temporary file that exists but is not listed yet.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set = ending_set();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

std::string dir_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

// Follows *path while it names a symbolic link, to the path that the link
// leads to (a relative target from the link's directory); the last one
// names a file of another kind, or nothing. False, with errno set, when a
// link cannot be read, or after as many links as the kernel follows in one
// path (ELOOP). No absolute path is made, so a directory whose full path is
// longer than PATH_MAX does not stop it.
bool follow_links(std::string* path) {
    constexpr int MAX_LINKS = 40;
    for (int links = 0;; ++links) {
        struct stat sb;
        if (::lstat(path->c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return true;
        if (links == MAX_LINKS) {
            errno = ELOOP;
            return false;
        }
        std::string target(sb.st_size > 0 ? static_cast<std::size_t>(sb.st_size) + 1 : PATH_MAX, '\0');
        ssize_t n = ::readlink(path->c_str(), &target[0], target.size());
        if (n < 0) return false;
        if (n == 0 || static_cast<std::size_t>(n) >= target.size()) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<std::size_t>(n));
        *path = target[0] == '/' ? target : dir_of(*path) + target;
    }
}

// The mkstemp() pattern of the temporary file of `path`: in its directory,
// a '.', its base name and ".XXXXXX", with the base name cut so that the
// whole name stays within the longest name that the directory takes.
std::string temp_pattern(const std::string& path) {
    std::string dir = dir_of(path);
    long name_max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = NAME_MAX;
    const std::size_t extra = std::strlen("..XXXXXX");
    std::string base = base_name(path.c_str());
    std::size_t room =
        static_cast<std::size_t>(name_max) > extra ? static_cast<std::size_t>(name_max) - extra : 0;
    if (base.size() > room) base.resize(room);
    return dir + "." + base + ".XXXXXX";
}

// The permissions a new file gets: 0666 less the umask.
mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void guard_std_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open() returns the lowest free descriptor, which is this one.
        if (got >= 0 && got != fd) {
            ::dup2(got, fd);
            ::close(got);
        }
    }
}

int remove_on_interrupt(const char* path) {
    SignalsHeld held;
    return claim_slot(path);
}

void forget_on_interrupt(int slot) {
    if (slot < 0 || slot >= MAX_TEMPS) return;
    SignalsHeld held;
    release_slot(slot);
}

void install_interrupt_cleanup() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_interrupt;
    sa.sa_mask = ending_set();
    // A signal that the program was started with ignored stays ignored
    // (nohup, a background job of a shell without job control).
    for (int signo : ENDING_SIGNALS) {
        struct sigaction old;
        if (::sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signo, &sa, nullptr);
    }
    // A write past the file size limit (ulimit -f) fails with EFBIG and
    // takes the program's write-error path, as a full disk does, instead of
    // ending the program by SIGXFSZ with its files half-written.
    ::signal(SIGXFSZ, SIG_IGN);
}

OutFile::~OutFile() { discard(); }

int OutFile::open(const char* final_name) {
    discard();
    PathStat seen;
    final_ = resolve(final_name, &seen);
    if (final_.empty()) {
        errno = ENOENT;
        return -1;
    }
    struct stat sb;
    bool exists = stat_resolved(final_, seen, &sb) == 0;
    int stat_error = errno;
    if (exists && S_ISDIR(sb.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    // A rename would put a regular file in place of the device.
    if (exists && !S_ISREG(sb.st_mode)) return open_direct();
    // A symbolic link is written through, not replaced by a file of its
    // own: the file it leads to is the one replaced, or created when there
    // is none (a dangling link), so the file the user named is the one
    // written. (What resolve() saw is that lstat(), unless it saw nothing.)
    struct stat lb;
    bool link = seen.kind == PathStat::UNKNOWN ? ::lstat(final_.c_str(), &lb) == 0 && S_ISLNK(lb.st_mode)
                                               : seen.kind == PathStat::FOUND && S_ISLNK(seen.lsb.st_mode);
    if (link) {
        if (!exists && stat_error != ENOENT) {
            errno = stat_error;  // a loop of links, a path too long: as open() fails
            return -1;
        }
        std::string target = final_;
        if (!follow_links(&target)) return -1;
        struct stat tb;
        // A link whose text does not lead to its file (one of /proc's) is
        // written in place.
        if (exists && (::stat(target.c_str(), &tb) != 0 || tb.st_dev != sb.st_dev || tb.st_ino != sb.st_ino))
            return open_direct();
        final_ = target;
    }
    // The permissions of the file replaced, or those of a new file.
    mode_t mode;
    if (exists) {
        // A rename would replace a file that the user may not write (the
        // directory's permissions are all it asks for): refused as opening
        // the file to write it is refused.
        if (::faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0) return -1;
        mode = sb.st_mode & 07777;
    } else {
        mode = new_file_mode();
    }

    std::string pattern = temp_pattern(final_);
    std::string buf = pattern;
    SignalsHeld held;
    int fd = ::mkstemp(&buf[0]);
    if (fd < 0) {
        // A directory where no new file may be created can still hold a
        // file that may be written: that one is written in place.
        if (errno == EACCES && exists) return open_direct();
        return -1;
    }
    int slot = claim_slot(buf);
    if (slot < 0) {
        ::close(fd);
        ::unlink(buf.c_str());
        errno = ENAMETOOLONG;
        return -1;
    }
    ::fchmod(fd, mode);
    fd_ = fd;
    slot_ = slot;
    temp_ = buf;
    return fd_;
}

int OutFile::open_direct() {
    fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    direct_ = fd_ >= 0;
    return fd_;
}

bool OutFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (direct_) {
        direct_ = false;
        return ::close(fd) == 0;
    }
    bool ok = ::close(fd) == 0 && ::rename(temp_.c_str(), final_.c_str()) == 0;
    int saved = errno;
    drop_temp(!ok);
    errno = saved;
    return ok;
}

void OutFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    direct_ = false;
    drop_temp(true);
}

void OutFile::drop_temp(bool remove) {
    if (slot_ >= 0) {
        SignalsHeld held;
        if (remove) ::unlink(temp_.c_str());
        release_slot(slot_);
        slot_ = -1;
    }
    temp_.clear();
}

namespace {

// stat() of the file resolve(name) leads to; false when there is none.
bool stat_name(const char* name, struct stat* sb) {
    PathStat seen;
    std::string path = resolve(name, &seen);
    return !path.empty() && stat_resolved(path, seen, sb) == 0;
}

}  // namespace

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (!stat_name(a, &sa) || !stat_name(b, &sb)) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(int fd, const char* name) {
    struct stat sa, sb;
    if (!stat_name(name, &sb) || ::fstat(fd, &sa) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(int fd, int other) {
    struct stat sa, sb;
    if (::fstat(fd, &sa) != 0 || ::fstat(other, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool write_whole_file(const char* name, const std::string& text) {
    OutFile out;
    int fd = out.open(name);
    if (fd < 0) return false;
    if (!write_all(fd, text.data(), text.size())) return false;
    return out.commit();
}

}  // namespace dos
