// Placeholders for services whose modules are not linked into this build; a module's own
// definition replaces its placeholder at link time.
#include "BDS_PendingServices.h"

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

extern "C" BDS_PLACEHOLDER int BDS_CalibrateDeviceForExploitation(int i_handle) {
  BDS_LOG(1, "No exploitation calibration for device %d in this build.\n", i_handle);
  return RC_OK;
}

BDS_PLACEHOLDER int BDS_DeviceNotificationHandler(int i_event) {
  BDS_LOG(1, "Plug event 0x%x ignored: no plug-event handler in this build.\n", i_event);
  return 0;
}
