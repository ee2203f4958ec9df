// Placeholders for services whose modules are not linked into this build; a module's own
// definition replaces its placeholder at link time.
#include "BDS_PendingServices.h"

#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"

#define BDS_PLACEHOLDER __attribute__((weak))

BDS_PLACEHOLDER int BDS_CloseBrokenDevice(int i_handle) {
  BDS_LOG(1, "No broken-device close for device %d in this build.\n", i_handle);
  return 0;
}

BDS_PLACEHOLDER int BDS_AnimateLeds(int, const BDS_PresenceDetectionResult*) { return 0; }
BDS_PLACEHOLDER int BDS_AnimateLedsLeft(int, const BDS_PresenceDetectionResult*) { return 0; }
BDS_PLACEHOLDER int BDS_AnimateLedsThumb(int, const BDS_PresenceDetectionResult*) { return 0; }
BDS_PLACEHOLDER int BDS_AnimateLedsAllOff(int, const BDS_PresenceDetectionResult*) { return 0; }

// Without the calibration module a manufactured scanner opens uncalibrated; one that is not
// manufactured cannot be calibrated at all.
extern "C" BDS_PLACEHOLDER int BDS_CalibrateDeviceForExploitation(int i_handle) {
  if (g_s_processData[i_handle].m_manufacturingMarker != BDS_MANUFACTURED)
    return RC_DEVICE_NOT_MANUFACTURED;
  BDS_LOG(1, "No exploitation calibration for device %d in this build.\n", i_handle);
  return RC_OK;
}

BDS_PLACEHOLDER int BDS_DeviceNotificationHandler(int i_event) {
  BDS_LOG(1, "Plug event 0x%x ignored: no plug-event handler in this build.\n", i_event);
  return 0;
}

BDS_PLACEHOLDER void BDS_RecordEvent(int, int) {}
BDS_PLACEHOLDER void BDS_NoteInterfaceTaken(void) {}
BDS_PLACEHOLDER void BDS_NoteArtificialUniformity(void) {}
