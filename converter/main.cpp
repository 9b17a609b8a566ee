#include "pcx.h"

int main(int argc, char** argv) { return pcx::pcxconv_main(argc, argv); }
