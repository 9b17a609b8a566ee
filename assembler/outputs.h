// The files a run writes, named before anything is written, and the refusal
// of a run whose output would be one of its inputs or another of its outputs.
//
// The outputs: keldsym.sym (current directory), the object file, the image
// beside it, the listing (with -L), the files of --deps and --symbols. Two
// names are one file by the identities of platform/fileid (the case rule of
// the file names, symbolic and hard links). An include or binary-include
// file may be one of the files the run writes in place (the object file, the
// listing, keldsym.sym): reading them is allowed. The image and the files of
// --deps and --symbols replace a file as a whole, and may be none of them.
#ifndef ASSEMBLER_OUTPUTS_H
#define ASSEMBLER_OUTPUTS_H

#include <string>
#include <vector>

// A file of the run and the words that name it in a refusal: "the source
// file PROG.ASM", "--deps=FILE".
struct RunFile {
    std::string name;
    std::string label;
};

// Names the outputs of a run: the symbol file `symfile`, the object file
// `obj` with its image and, when `list`, its listing (none of these when
// `obj` is empty), and the files of --deps and --symbols. Their identities
// are taken now.
void outputs_name(const char* symfile, const char* obj, bool list);

// The directories the run writes into: the current one and those of the
// outputs.
std::vector<std::string> output_dirs();

// Why the run may not write its outputs, "" when nothing stands against it:
// the first output that is one of `inputs` or an output named before it, as
// "keld: OUTPUT is INPUT".
std::string outputs_clash(const std::vector<RunFile>& inputs);

// Why the include file `name`, open as `fd`, may not be read (`label` the
// words for it without the name, "the include file"): the image, --deps or
// --symbols would replace it. "" when nothing stands against it.
std::string include_clash(int fd, const char* label, const char* name);

void outputs_reset();

#endif
