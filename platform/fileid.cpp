/*
 * Turns a name or an open descriptor into a FileId, which same_id() compares field by field. For a
 * name, the strongest key available is used: the file's own device and inode, else those of its
 * directory plus the last component, else the path text. Fields that a key does not use keep their
 * defaults, so they compare equal.
 */
#include "fileid.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dosfs.h"

namespace dos {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The id of the existing file that `sb` describes.
FileId file_of(const struct stat& sb) {
    FileId id;
    id.kind = FileId::FILE;
    id.dev = sb.st_dev;
    id.ino = sb.st_ino;
    return id;
}

}  // namespace

FileId file_id(const std::string& name) {
    FileId id;
    PathStat seen;
    std::string path = resolve(name, &seen);
    if (path.empty()) return id;
    struct stat sb;
    if (stat_resolved(path, seen, &sb) == 0) return file_of(sb);
    std::size_t slash = path.find_last_of('/');
    // For "/new" the slash is at 0 and substr(0, 0) would be empty, so the root is named
    // explicitly.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(dir.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        id.kind = FileId::NEW_IN_DIR;
        id.dev = sb.st_dev;
        id.ino = sb.st_ino;
        id.rest = lower(slash == std::string::npos ? path : path.substr(slash + 1));
        return id;
    }
    id.kind = FileId::NEW_PATH;
    // With "/w" as current directory, "x/y" becomes "/w/x/y" and matches that absolute spelling;
    // if getcwd() fails, the path stays relative.
    if (path[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    id.rest = lower(path);
    return id;
}

FileId file_id(int fd) {
    struct stat sb;
    if (::fstat(fd, &sb) != 0) return FileId();
    return file_of(sb);
}

bool same_id(const FileId& a, const FileId& b) {
    // Two NONE identities have equal fields, so they are ruled out first.
    return a.kind != FileId::NONE && a.kind == b.kind && a.dev == b.dev && a.ino == b.ino && a.rest == b.rest;
}

}  // namespace dos
