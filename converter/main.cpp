#include "outfile.h"
#include "pcx.h"

int main(int argc, char** argv) {
    // Closed standard streams get /dev/null, so that no file of the run takes
    // their place; an interrupt removes the temporary output file.
    dos::guard_std_descriptors();
    dos::install_interrupt_cleanup();
    return pcx::pcxconv_main(argc, argv);
}
