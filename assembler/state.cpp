// The run state's variables and their start values (see state.h for who
// writes and reads each).
#include "state.h"

#include <cstring>

char line[256];
char* lp = line;
char* ep = line;

int pass = 1;
int list;
int casesens;
dos::OutStream stdlst;

char objfn[132];
char lstfn[132];
char srcfn[132];
char tmpfn[256];
int rel_handle = -1;
dos::TextReader* srcfd;

int include;
dos::TextReader* inc_fd[MAX_INCLUDE];
std::int32_t inc_lin[MAX_INCLUDE];
char inc_fn[257];

std::int32_t lin;
std::int32_t passlin;
std::int32_t loc;
std::int32_t iloc;

int lerr;
int err;
int eom;
int defmode;
int expmode;

void state_reset() {
    std::memset(line, 0, sizeof line);
    lp = line;
    ep = line;
    pass = 1;
    list = 0;
    casesens = 0;
    stdlst.attach(stdout);
    objfn[0] = lstfn[0] = srcfn[0] = tmpfn[0] = '\0';
    // The driver's exit path closes the streams; here they are only forgotten.
    rel_handle = -1;
    srcfd = nullptr;
    include = 0;
    for (int k = 0; k < MAX_INCLUDE; ++k) {
        inc_fd[k] = nullptr;
        inc_lin[k] = 0;
    }
    inc_fn[0] = '\0';
    lin = passlin = 0;
    loc = iloc = 0;
    lerr = err = 0;
    eom = defmode = expmode = 0;
}
