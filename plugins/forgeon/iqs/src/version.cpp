/*
 * Returns the version as a string literal, which callers must not free.
 */
#include "IQSCompliance.h"

const char* IQS_GetVersion(void) { return "IQSCompliance library v1.1"; }
