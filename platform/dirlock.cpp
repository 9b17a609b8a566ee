#include "dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

bool DirLock::acquire(const char* dir) {
    release();
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    fd_ = fd;
    return true;
}

void DirLock::release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open directory gives the lock up.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace dos
