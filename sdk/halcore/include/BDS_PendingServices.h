// Services of Halcore modules that the open and close call but that other modules provide.
// Until such a module is linked in, the library falls back to the placeholder of
// BDS_PendingServices.cpp (weak definitions that the module's own definitions replace).
#pragma once

#include "BDS_Device.h"
#include "BDS_Export.h"
#include "BDS_Halcore.h"

// Closes a device whose stream timed out, on a thread of its own.
int BDS_CloseBrokenDevice(int i_handle);
// LED animations drawn from the finger scores of a detection frame, and all LEDs off.
int BDS_AnimateLeds(int i_handle, const BDS_PresenceDetectionResult* i_result);
int BDS_AnimateLedsLeft(int i_handle, const BDS_PresenceDetectionResult* i_result);
int BDS_AnimateLedsThumb(int i_handle, const BDS_PresenceDetectionResult* i_result);
int BDS_AnimateLedsAllOff(int i_handle, const BDS_PresenceDetectionResult* i_result);
// The exploitation calibration: declared with the SDK's interface (BDS_Halcore.h).
// Cablet's plug events (0x8000 arrival, 0x8004 removal) for device 0.
int BDS_DeviceNotificationHandler(int i_event);
// Makes an event record of i_type (2 extraction pass, 4 raw-data chunk) about the device and
// logs it when the log's mask asks for the type.
void BDS_RecordEvent(int i_type, int i_handle);
// Static information set by getInterface and by loading the artificial uniformity image.
void BDS_NoteInterfaceTaken(void);
void BDS_NoteArtificialUniformity(void);
