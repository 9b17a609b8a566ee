// The files a run writes, and the refusal of one that is also an input.
#include "outputs.h"

#include <cstring>

#include "fileid.h"
#include "dosfs.h"
#include "numbers.h"
#include "options.h"

namespace {

// Builds one ordered list of the files a run writes and checks it for collisions. outputs_name()
// must run first: it starts the list anew and takes each file's identity, and the other functions
// only read that list. outputs_clash() compares it with the named inputs and with itself, while
// include_clash() tests an already open file against the outputs that are replaced as a whole.
struct Output {
    RunFile file;
    dos::FileId id;
    bool replaced;  // written as a whole under a temporary name and renamed
};

struct State {
    std::vector<Output> outputs;  // in the order of their refusals' precedence
};
State s;

void add(const std::string& name, const std::string& label, bool replaced) {
    s.outputs.push_back({{name, label}, dos::file_id(name), replaced});
}

std::string refusal(const RunFile& output, const RunFile& input) {
    return "keld: " + output.label + " is " + input.label;
}

}  // namespace

void outputs_name(const char* symfile, const char* obj, bool list) {
    s = State();
    add(symfile, std::string("the symbol file ") + symfile, false);
    if (obj[0]) {
        char name[132];
        add(obj, std::string("the object file ") + obj, false);
        with_extension(name, obj, ".BIN");
        add(name, std::string("the image file ") + name, true);
        // `name` can be reused for the listing because add() has copied the image's name and label
        // into strings.
        if (list) {
            with_extension(name, obj, ".LST");
            add(name, std::string("the listing file ") + name, false);
        }
    }
    if (!options().deps.empty()) add(options().deps, "--deps=" + options().deps, true);
    if (!options().symbols.empty()) add(options().symbols, "--symbols=" + options().symbols, true);
}

std::vector<std::string> output_dirs() {
    std::vector<std::string> dirs{"."};
    for (const Output& out : s.outputs) {
        // A name without a directory part resolves to an entry of ".".
        if (out.file.name.find_first_of("/\\") == std::string::npos) continue;
        std::string path = dos::resolve(out.file.name);
        std::size_t slash = path.find_last_of('/');
        // "/out/a.bin" gives "/out"; "/a.bin" has its slash at 0, where substr would give "", so
        // "/" is pushed. A directory shared by several outputs appears repeatedly.
        if (slash != std::string::npos) dirs.push_back(slash == 0 ? "/" : path.substr(0, slash));
    }
    return dirs;
}

std::string outputs_clash(const std::vector<RunFile>& inputs) {
    std::vector<dos::FileId> ids;
    for (const RunFile& in : inputs)
        ids.push_back(dos::file_id(in.name));
    for (std::size_t k = 0; k < s.outputs.size(); ++k) {
        const Output& out = s.outputs[k];
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (dos::same_id(out.id, ids[i])) return refusal(out.file, inputs[i]);
        // Only earlier outputs are compared, so no output meets itself and the later of two equal
        // ones is named as the offender.
        for (std::size_t j = 0; j < k; ++j)
            if (dos::same_id(out.id, s.outputs[j].id)) return refusal(out.file, s.outputs[j].file);
    }
    return std::string();
}

std::string include_clash(int fd, const char* label, const char* name) {
    dos::FileId id;
    bool have = false;
    for (const Output& out : s.outputs) {
        if (!out.replaced || out.id.kind != dos::FileId::FILE) continue;
        // The descriptor's identity is taken at most once, and not at all when no replaced output
        // has an identity of kind FILE.
        if (!have) {
            id = dos::file_id(fd);
            have = true;
        }
        if (dos::same_id(out.id, id)) return refusal(out.file, {name, std::string(label) + " " + name});
    }
    return std::string();
}

void outputs_reset() { s = State(); }
