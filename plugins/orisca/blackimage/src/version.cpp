/*
 * Returns a string literal, which callers must not free or modify.
 */
#include "BlackImageExpand.h"

const char* BlackImage_GetVersion(void) { return "BlackImage library v1.0"; }
