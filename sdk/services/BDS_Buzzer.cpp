/*
 * Validates a buzzer request and sends it to the device, testing the handle, then the frequency,
 * then the duration, and only then the session's pending error.
 */
#include "BDS_SDKServices.h"

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCommands.h"

namespace {
const unsigned short g_us_maxDurationMs = 1000;
}

BDS_API int BDS_SetBuzzer(int i_handle, unsigned short i_frequencyHz, unsigned short i_durationMs) {
  BDS_LOG(1, "Entering BDS_SetBuzzer.\n");
  int l_result = BDS_CheckServiceDevice(i_handle, "BDS_SetBuzzer");
  if (l_result != RC_OK) return l_result;
  if (i_frequencyHz == 0) {
    BDS_LOG(1, "Exiting BDS_SetBuzzer: i_us_frequency is equal to 0.\n");
    return RC_INVALID_BUZZER_FREQUENCY;
  }
  if (i_durationMs == 0 || i_durationMs > g_us_maxDurationMs) {
    BDS_LOG(1, "Exiting BDS_SetBuzzer: i_us_duration is equal to 0 or greater than 1000 ms.\n");
    return RC_INVALID_BUZZER_DURATION;
  }
  // Taking the error clears it, so this waits until the arguments have passed; a call with
  // frequency 0 leaves the error for the next call to report.
  l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  if (l_result != RC_OK) return l_result;
  l_result = BDS_ILV_SetBuzzer(i_handle, i_frequencyHz, i_durationMs);
  BDS_LOG(1, "Exiting BDS_SetBuzzer with return code %d.\n", l_result);
  return l_result;
}
