// Runs that share a directory: an advisory lock held for a whole run, so that
// a second run in the same directory waits until the first is over.
//
// The lock is flock() on a descriptor of the directory itself, so it leaves
// no file behind, goes when the process ends however it ends, and is seen by
// every program that locks the same directory in the same way.
#ifndef PLATFORM_DIRLOCK_H
#define PLATFORM_DIRLOCK_H

namespace dos {

class DirLock {
public:
    DirLock() = default;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock() { release(); }

    // Waits until the exclusive lock on the directory `dir` is had. False
    // (errno set) when the directory cannot be opened or locked; nothing is
    // held then.
    bool acquire(const char* dir);

    // Whether the lock is held.
    bool held() const { return fd_ >= 0; }

    // Gives the lock up, if it is held.
    void release();

private:
    int fd_ = -1;
};

}  // namespace dos

#endif
