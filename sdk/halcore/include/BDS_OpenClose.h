// The open and close of a device: the open marker and the undoing of the recorded open steps.
#pragma once

#include "BDS_OpenSteps.h"

// The open marker "Dravik100_OpenMutex": one holder per machine, taken once per open.
int ObtainOpenMutex(void);
void ReleaseOpenMutex(void);

// Undoes the steps recorded for the device (extraction thread, Orisca, transport, buffers,
// process data) and leaves it BD_CLOSED. Returns the transport's close result.
int BDS_TearDownDevice(int i_handle);
// Ends the enumeration: closes its events and forces the next open to enumerate.
void BDS_EndEnumeration(void);
// Claims an open device for one close: BD_OPEN (or i_state) becomes BD_CLOSING atomically.
bool BDS_ClaimDevice(int i_handle, int i_state);
