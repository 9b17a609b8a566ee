// Where the current line comes from: the file that holds it as it was opened
// and its physical line number there (every line of that file counted from
// 1, replayed macro lines not counted), and for a line replayed from a
// macro, the body line in the file that defines the macro and the line of
// the call. `lin` cannot tell this: it counts replayed lines too, and the
// old reports name the command-line file for a line of an include file.
//
// Kept only while tracking is on (for --error-format=gnu); otherwise every
// hook returns at once.
#ifndef ASSEMBLER_ORIGIN_H
#define ASSEMBLER_ORIGIN_H

#include <cstdint>
#include <string>

void origin_track(bool on);
// Whether places are followed (origin_track(true)).
bool origin_tracked();

// A command-line source file, opened under `path`: the include stack starts
// anew with it. origin_no_source() when no source is being read.
void origin_enter_source(const std::string& path);
void origin_no_source();
// An include file opened under `path` becomes the file being read, and the
// including file comes back to it at its END.
void origin_enter_include(const std::string& path);
void origin_leave_include();
// A read from the file being read: `got` bytes into `line` (-1 at its end).
void origin_line_read(const char* line, int got);

// The macro processor: a line recorded into the macro buffer at `offset`
// (pass 1), a recorded line at `offset` fetched for a replay, and a call of
// the macro written at `name` (the field, ended by a blank, ';' or the line
// end) that starts a replay.
void origin_recorded(std::uint32_t offset);
void origin_replayed(std::uint32_t offset);
void origin_call(const char* name);

// A position: the file as opened and its physical line.
struct Origin {
    std::string file;
    long line = 0;
};

// The position of the current line; false when there is none (no source is
// being read, or no line of it has been read yet).
bool origin_current(Origin* at);
// For a replayed line: the position of the call and the macro's name as the
// call wrote it; false for a line read from a file.
bool origin_expansion(Origin* call, std::string* name);

void origin_reset();

#endif
