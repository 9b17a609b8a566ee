#include "driver.h"
#include "outfile.h"

int main(int argc, char** argv) {
    // Before any file is opened: a closed standard stream must not be taken
    // over by the object file, which would then receive the progress lines.
    dos::guard_std_descriptors();
    dos::install_interrupt_cleanup();
    return keld_main(argc, argv);
}
