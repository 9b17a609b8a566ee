// The binary image made from the object file after a run without errors.
#ifndef ASSEMBLER_IMAGE_H
#define ASSEMBLER_IMAGE_H

#include "digest.h"

// Makes the image from the object file objfn. With `written` (the check of
// what the run wrote into the object file), an object file that does not
// read back as exactly those bytes (another run, or anything else, changed
// it since) gives "! File error on object file" and status 1, as one that
// cannot be opened does, and no image.
void genasc(const Digest* written = nullptr);

#endif
