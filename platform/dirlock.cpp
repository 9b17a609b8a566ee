#include "dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dos {

namespace {

// Waits for the exclusive lock of the open directory `fd`.
bool lock(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

bool DirLock::acquire(const char* dir) {
    release();
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!lock(fd)) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    fds_.push_back(fd);
    return true;
}

std::size_t DirLock::acquire_all(const std::vector<std::string>& dirs) {
    release();
    struct Open {
        dev_t dev;
        ino_t ino;
        int fd;
    };
    std::vector<Open> open;
    for (const std::string& dir : dirs) {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat sb;
        if (::fstat(fd, &sb) != 0) {
            ::close(fd);
            continue;
        }
        open.push_back({sb.st_dev, sb.st_ino, fd});
    }
    std::sort(open.begin(), open.end(),
              [](const Open& a, const Open& b) { return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino; });
    for (std::size_t i = 0; i < open.size(); ++i) {
        // A second descriptor of a directory already locked would wait for
        // the first one's lock for ever.
        bool again = i > 0 && open[i].dev == open[i - 1].dev && open[i].ino == open[i - 1].ino;
        if (!again && lock(open[i].fd))
            fds_.push_back(open[i].fd);
        else
            ::close(open[i].fd);
    }
    return fds_.size();
}

void DirLock::release() {
    // Closing the only descriptor of an open directory gives its lock up.
    for (int fd : fds_)
        ::close(fd);
    fds_.clear();
}

}  // namespace dos
