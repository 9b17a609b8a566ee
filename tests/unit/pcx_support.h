// Shared pieces of the converter's unit tests: a run of the whole program,
// and PNG files opened with libpng.
#ifndef TESTS_UNIT_PCX_SUPPORT_H
#define TESTS_UNIT_PCX_SUPPORT_H

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "pcx.h"

namespace testsupport {

// pcxconv_main() with these arguments (the program's name is put first); its
// standard output goes to `out` and its standard error stream to `err`.
inline int run_pcxconv(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), "pcxconv");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = pcx::pcxconv_main(static_cast<int>(args.size()), argv.data());
    std::string o = testing::internal::GetCapturedStdout(), e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return status;
}

// Opens the PNG file `path` for writing (`write`) or reading, and runs
// `body(png, info)` on it with libpng. False when the file cannot be opened
// or libpng fails (it leaves `body` by longjmp: what `body` fills must live
// outside it).
template <typename Body>
bool with_png(const std::string& path, bool write, Body body) {
    std::FILE* f = std::fopen(path.c_str(), write ? "wb" : "rb");
    if (!f) return false;
    png_structp png = write ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)
                            : png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, f);
        body(png, info);
    }
    if (write)
        png_destroy_write_struct(&png, &info);
    else
        png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace testsupport

#endif
