// The binary image: the code bytes of the object file, as many as its header
// says, copied into the .BIN file of the same name; the object file is
// deleted afterwards. The object file must read back as what the run wrote
// into it: a file that another run has emptied or rewritten in the meantime
// gives no image. The image is written under a temporary name beside the
// final one and takes that name only when it is complete, so no run leaves a
// half-written image (which make would take for an up-to-date one).
#include "image.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "dosfs.h"
#include "numbers.h"
#include "outfile.h"
#include "state.h"
#include "symbols.h"

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

// The image under its temporary name is removed by its OutFile, which the
// exit leaves.
[[noreturn]] void fail(const char* msg, std::FILE* in) {
    if (in) std::fclose(in);
    std::fputs(msg, stderr);
    keld_exit(EXIT_ERRORS);
}

}  // namespace

void genasc(const Digest* written) {
    // Everything written so far reaches its file before the object file is
    // read back.
    symbols_flush();
    std::fflush(nullptr);
    stdlst.flush();  // the listing too, as every stream (a failure is reported at the end)

    std::FILE* in = dos::fopen(objfn, "rb");
    if (!in) fail("! File error on object file\n", nullptr);

    std::snprintf(tmpfn, sizeof tmpfn, "%s", objfn);

    // The image name: the object name with ".BIN" in place of its extension.
    with_extension(objfn, objfn, ".BIN");

    dos::OutFile image;
    int out = image.open(objfn);
    if (out < 0) fail("! File error on image file\n", in);

    // The header: its length byte L, then L bytes whose last four are the
    // image size N. A header cut short, or one too short to hold a size,
    // gives an empty image.
    Digest read;
    std::int64_t size = 0;
    int hl = std::getc(in);
    if (hl != EOF) {
        unsigned char head[256];
        head[0] = (unsigned char)hl;
        read.add(head, 1);
        std::size_t got = std::fread(head, 1, (std::size_t)hl, in);
        read.add(head, got);
        if (got == (std::size_t)hl && hl >= 4) size = getint(head + hl - 4);
    }

    // The code stream: exactly N bytes, or fewer when the file ends first.
    static unsigned char chunk[CHUNK];
    while (size > 0) {
        std::size_t want = size < (std::int64_t)CHUNK ? (std::size_t)size : CHUNK;
        std::size_t got = std::fread(chunk, 1, want, in);
        if (got == 0) break;
        read.add(chunk, got);
        if (!dos::write_all(out, chunk, got)) fail("! File error on image file\n", in);
        size -= (std::int64_t)got;
    }

    if (written) {
        // The records after the code, to the end of the file, belong to what
        // was written too.
        // A short read is the end of the file (or an error, which ferror()
        // tells): a stream at its end reads nothing more.
        for (std::size_t got = CHUNK; got == CHUNK;) {
            got = std::fread(chunk, 1, CHUNK, in);
            read.add(chunk, got);
        }
        if (std::ferror(in) || read != *written) fail("! File error on object file\n", in);
    }
    std::fclose(in);
    if (!image.commit()) fail("! File error on image file\n", nullptr);
    dos::remove(tmpfn);
}
