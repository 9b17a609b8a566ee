// STUB: replaced by the real profile loader.
#include "profile.h"
char mnemo[256][11];
std::uint16_t code[256], data[256], form[256];
int nb_mnemo = -1;
std::uint16_t mitndx[2];
int load() { return 0; }
int get_mnemo(const char*) { return -1; }
const std::uint16_t* find(const char*) { return nullptr; }
void profile_reset() { nb_mnemo = -1; }
