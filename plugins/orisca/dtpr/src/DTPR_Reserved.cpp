// Two entry points of the library that have nothing to do.
#include "DTPR_Primitives.h"

void DTPR_Reserved1(void) {}

void DTPR_Reserved2(void) {}
