// Runs that share a directory: an advisory lock held for a whole run, so that
// a second run in the same directory waits until the first is over.
//
// The lock is flock() on a descriptor of the directory itself, so it leaves
// no file behind, goes when the process ends however it ends, and is seen by
// every program that locks the same directory in the same way.
//
// A run that writes into several directories holds the lock of each. They
// are taken in one order that every run follows (by device and inode, each
// directory once), so two runs that need some of the same directories never
// wait for each other in a circle: the one that holds the first lock they
// share gets the rest.
#ifndef PLATFORM_DIRLOCK_H
#define PLATFORM_DIRLOCK_H

#include <cstddef>
#include <string>
#include <vector>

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

    // Waits until the locks of all the directories `dirs` that can be opened
    // and locked are had, taken in the order of their devices and inodes, a
    // directory named twice (under any name) locked once; the others are
    // passed over. Gives up what was held before. Returns how many are held.
    std::size_t acquire_all(const std::vector<std::string>& dirs);

    // Whether a lock is held.
    bool held() const { return !fds_.empty(); }

    // Gives the locks up, if any are held.
    void release();

private:
    std::vector<int> fds_;
};

}  // namespace dos

#endif
