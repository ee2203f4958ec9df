// Device information getters: descriptor, static information, device counters, image sizes.
#pragma once

#include "BDS_Device.h"

// Static information set by getInterface and by loading the artificial uniformity image.
void BDS_NoteInterfaceTaken(void);
void BDS_NoteArtificialUniformity(void);

// Splits a descriptor's serial number "<model>-<serial>" in place: the model part goes to the
// vendor and device names, the rest to the serial number (empty without a '-'). Returns
// RC_DEVICE_NOT_MANUFACTURED, leaving the descriptor as it was, when the model part is empty.
int BDS_SplitSerialNumber(BDS_BiometricDeviceDescriptor* io_descriptor);
