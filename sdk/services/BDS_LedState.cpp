/*
 * Sets one LED from a packed state word. The handle and pending error are checked first, then the
 * LED index, then the state word, which is finally split into the colour and lighting values that
 * the command takes separately.
 */
#include "BDS_SDKServices.h"

#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCommands.h"

namespace {
// Two bits wide, and used for the colour as well once that is shifted down: state 10 (binary 1010)
// gives lighting 2 and colour 2.
const unsigned int g_u_lightingMask = 0x3;
const unsigned int g_u_colourShift = 2;
const unsigned int g_u_invalidField = 3;
}  // namespace

int BDS_CheckLedState(unsigned int i_ledState) {
  unsigned int l_lighting = i_ledState & g_u_lightingMask;
  unsigned int l_colour = (i_ledState >> g_u_colourShift) & g_u_lightingMask;
  // The masks above drop the higher bits, so without this test 0x11 would pass as state 1.
  if (i_ledState >> 4) {
    BDS_LOG(1, "Exiting BDS_SetLedState: LED state is incorrect/1.\n");
    return RC_INVALID_LED_STATE;
  }
  // An unlit LED must have colour 0: state 0 passes, state 4 (lighting 0, colour 1) does not.
  if (l_lighting == 0 && l_colour != 0) {
    BDS_LOG(1, "Exiting BDS_SetLedState: LED state is incorrect/2.\n");
    return RC_INVALID_LED_STATE;
  }
  if (l_lighting == g_u_invalidField || l_colour == g_u_invalidField) {
    BDS_LOG(1, "Exiting BDS_SetLedState: LED state is incorrect/3.\n");
    return RC_INVALID_LED_STATE;
  }
  return RC_OK;
}

BDS_API int BDS_SetLedState(int i_handle, unsigned int i_ledIndex, unsigned int i_ledState) {
  BDS_LOG(2, "Entering BDS_SetLedState for device %d to set LED %d at state %d.\n", i_handle,
          i_ledIndex, i_ledState);
  int l_result = BDS_CheckServiceHandle(i_handle, "BDS_SetLedState");
  if (l_result != RC_OK) return l_result;
  if (i_ledIndex > BDS_LED_INDEX_MAX) {
    BDS_LOG(1, "Exiting BDS_SetLedState: LED index parameter doesn't refer to an available LED.\n");
    return RC_INVALID_LED_INDEX;
  }
  l_result = BDS_CheckLedState(i_ledState);
  if (l_result != RC_OK) return l_result;
  int l_status =
      BDS_ILV_SetLedState(i_handle, static_cast<int>(i_ledIndex),
                          static_cast<int>((i_ledState >> g_u_colourShift) & g_u_lightingMask),
                          static_cast<int>(i_ledState & g_u_lightingMask));
  // Any non-zero status becomes this one code, so the caller does not see the device's own value.
  return l_status != 0 ? RC_INVALID_DEVICE_RESPONSE : RC_OK;
}
