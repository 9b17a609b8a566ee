// STUB: replaced by the real include directives.
#include "includes.h"
int include;
std::FILE* inc_fd[MAX_INCLUDE];
std::int32_t inc_lin[MAX_INCLUDE];
char inc_fn[257];
void doinc() {}
void dobininc() {}
void dodatetime() {}
void dopatchline() {}
void dopatchname() {}
void includes_reset() { include = 0; inc_fn[0] = 0; }
