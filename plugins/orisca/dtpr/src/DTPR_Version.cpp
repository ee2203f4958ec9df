/*
 * Hands out a static string, which the caller must not free.
 */
#include "DTPR.h"

const char* DTPR_GetVersion(void) { return "DTPR_KIRRAL_SLAPHOLVA v1.5"; }
