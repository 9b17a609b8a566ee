#include "driver.h"

int main(int argc, char** argv) { return keld_main(argc, argv); }
