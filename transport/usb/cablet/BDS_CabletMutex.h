// The process's one handle of the cross-process command mutex "Dravik_ILV_Mutex". It is created
// at first use and kept for the life of the process: closing it while another thread holds or
// waits on it would pull the object from under that thread.
#pragma once

#include "tessel.h"

// The handle, or 0 when it cannot be created (a later call tries again).
HANDLE BDS_Cablet_CommandMutex();
// Waits up to i_timeoutMs; 1 when the caller now owns the mutex (an abandoned one counts).
int BDS_Cablet_TakeCommandMutex(HANDLE i_mutex, unsigned int i_timeoutMs);
