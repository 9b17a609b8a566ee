// STUB: being written.
#include "driver.h"
char objfn[132], lstfn[132], srcfn[132], tmpfn[256];
int list, casesens, pass = 1, err;
std::FILE* stdlst;
int rel_handle = -1;
std::FILE* outrel;
std::uint8_t *st, *mt, *mtnext, *mtend;
char line[256];
char* lp = line;
std::FILE* srcfd;
std::int32_t lin;
int eom, defmode, expmode;
void keld_exit(int status) { throw KeldExit{status}; }
int keld_main(int, char**) { return 0; }
void keld_reset() {}
void getsw(int, char**) {}
void usage() { keld_exit(EXIT_FATAL); }
int extend(char*, const char*, const char*) { return 0; }
void pass1(int, char**) {}
void pass2(int, char**) {}
void exit_clear() {}
void dopass(int, char**) {}
void dopopinc() {}
void progress_line() {}
std::int32_t getint(const std::uint8_t* p) { return (std::int32_t)((std::uint32_t)p[0] | (std::uint32_t)p[1] << 8 | (std::uint32_t)p[2] << 16 | (std::uint32_t)p[3] << 24); }
void putint(std::uint8_t* p, std::int32_t v) { std::uint32_t u = (std::uint32_t)v; p[0] = u; p[1] = u >> 8; p[2] = u >> 16; p[3] = u >> 24; }
