// STUB: replaced by the real image writer.
#include "image.h"
void genasc() {}
