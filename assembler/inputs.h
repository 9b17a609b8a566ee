// The files a run reads: command-line sources, include and binary-include
// files (looked for in the --include-dir directories when the current
// directory has no such file) and the profile; the list of them as opened,
// and the make rule of --deps that names them.
#ifndef ASSEMBLER_INPUTS_H
#define ASSEMBLER_INPUTS_H

#include <cstdio>
#include <string>
#include <vector>

#include "dosfs.h"

// The command-line source `name`, opened as text; nullptr when it is no
// regular file. The caller deletes the reader.
dos::TextReader* open_source(const char* name);
// The include file `name`, opened as text: from the current directory, else,
// for a relative name, from each --include-dir in order; nullptr when none
// has it. It becomes the file being read (origin.h).
dos::TextReader* open_include(const char* name);
// The same for a binary-include file, opened in binary mode.
std::FILE* open_binary_include(const char* name);
// The files the run itself writes in place while it reads its sources (the
// symbol file, the object file, the listing). A source or include file that
// is one of them, by device and inode when it is opened, is read in the
// blocks of a C stream, so that what it gives as the run changes it is what
// such a stream would give.
void set_own_files(const std::vector<std::string>& names);
// Notes a file the run read under `path` (the profile).
void note_input(const std::string& path);

// With --deps=FILE, after the image `image` is written: the rule
// "IMAGE: INPUT..." and a rule "INPUT:" for every input, into FILE. When
// FILE cannot be written, the image is removed and the run ends with
// "! Can't write FILE" and status 1.
void write_deps(const char* image);

void inputs_reset();

#endif
