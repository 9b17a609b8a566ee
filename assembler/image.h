// The binary image made from the object file after a run without errors.
#ifndef ASSEMBLER_IMAGE_H
#define ASSEMBLER_IMAGE_H

void genasc();

#endif
