// Which file a name leads to, so that a program can tell before it writes
// anything that two names are one file: an output that would overwrite an
// input, or two outputs that would overwrite each other.
//
// Names are taken by the case rule of resolve(). An existing file is known by
// its device and inode (a symbolic link is followed, a hard link is the same
// inode), whatever names lead to it. A name that leads to no file yet is
// known by the directory it would be created in and its last component
// without regard to case: once one of two such names is created, the other
// one finds it. A name whose directory does not exist either is known by its
// absolute path without regard to case.
#ifndef PLATFORM_FILEID_H
#define PLATFORM_FILEID_H

#include <sys/types.h>

#include <string>

namespace dos {

struct FileId {
    enum Kind { NONE, FILE, NEW_IN_DIR, NEW_PATH };
    Kind kind = NONE;
    dev_t dev = 0;  // FILE: the file's; NEW_IN_DIR: its directory's
    ino_t ino = 0;
    std::string rest;  // NEW_IN_DIR: the last component, NEW_PATH: the path; in lower case
};

// The identity of the file `name` leads to; NONE for an empty name.
FileId file_id(const std::string& name);
// The identity of the open file `fd`; NONE when fstat fails.
FileId file_id(int fd);

// True when the two identities are one file. NONE is no file at all.
bool same_id(const FileId& a, const FileId& b);

}  // namespace dos

#endif
