// Positions of source lines for the diagnostics of --error-format=gnu.
#include "origin.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A position with its file as an index into `files`.
struct Pos {
    int file = -1;
    long line = 0;
};

// A file being read: its position and whether its next read starts a line
// (a line longer than the line buffer is read in parts).
struct Reading {
    Pos pos;
    bool at_line_start = true;
};

struct State {
    bool on = false;
    std::vector<std::string> files;  // every file name met, once
    std::unordered_map<std::string, int> file_index;
    std::vector<Reading> stack;  // the command-line file, then its include files
    // Recorded macro lines in buffer order: their offset and position.
    std::vector<std::pair<std::uint32_t, Pos>> recorded;
    bool replaying = false;
    Pos replayed;  // the body line being replayed
    Pos call;      // the line of the call that started the replay
    std::string macro;
};
State s;

int file_of(const std::string& path) {
    auto it = s.file_index.find(path);
    if (it != s.file_index.end()) return it->second;
    int k = static_cast<int>(s.files.size());
    s.files.push_back(path);
    s.file_index.emplace(path, k);
    return k;
}

Pos here() { return s.stack.empty() ? Pos() : s.stack.back().pos; }

bool known(const Pos& p) { return p.file >= 0 && p.line > 0; }

Origin origin_of(const Pos& p) {
    Origin o;
    o.file = s.files[static_cast<std::size_t>(p.file)];
    o.line = p.line;
    return o;
}

}  // namespace

void origin_track(bool on) { s.on = on; }

bool origin_tracked() { return s.on; }

void origin_enter_source(const std::string& path) {
    if (!s.on) return;
    s.stack.clear();
    s.stack.push_back(Reading{Pos{file_of(path), 0}, true});
    s.replaying = false;
}

void origin_no_source() {
    s.stack.clear();
    s.replaying = false;
}

void origin_enter_include(const std::string& path) {
    if (!s.on) return;
    s.stack.push_back(Reading{Pos{file_of(path), 0}, true});
}

void origin_leave_include() {
    if (s.stack.size() > 1) s.stack.pop_back();
}

void origin_line_read(const char* line, int got) {
    if (!s.on || s.stack.empty()) return;
    s.replaying = false;
    if (got <= 0) return;
    Reading& r = s.stack.back();
    if (r.at_line_start) ++r.pos.line;
    r.at_line_start = line[got - 1] == '\n';
}

void origin_recorded(std::uint32_t offset) {
    if (!s.on) return;
    s.recorded.emplace_back(offset, here());
}

void origin_replayed(std::uint32_t offset) {
    if (!s.on) return;
    auto it =
        std::lower_bound(s.recorded.begin(), s.recorded.end(), offset,
                         [](const std::pair<std::uint32_t, Pos>& e, std::uint32_t o) { return e.first < o; });
    s.replaying = true;
    s.replayed = it != s.recorded.end() && it->first == offset ? it->second : s.call;
}

void origin_call(const char* name) {
    if (!s.on) return;
    s.call = here();
    std::size_t n = 0;
    while (name[n] && static_cast<unsigned char>(name[n]) > ' ' && name[n] != ';')
        ++n;
    s.macro.assign(name, n);
}

bool origin_current(Origin* at) {
    Pos p = s.replaying ? s.replayed : here();
    if (!known(p)) return false;
    *at = origin_of(p);
    return true;
}

bool origin_expansion(Origin* call, std::string* name) {
    if (!s.replaying || !known(s.call)) return false;
    *call = origin_of(s.call);
    *name = s.macro;
    return true;
}

void origin_reset() { s = State(); }
