/*
 * Supplies the library's name and version as a constant string.
 */
#include "CrossDetection.h"

const char* CrossDetection_GetVersion(void) { return "CrossDetection library v1.0"; }
