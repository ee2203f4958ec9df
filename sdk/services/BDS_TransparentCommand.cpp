/*
 * Sends a caller-built frame to an open device and hands back the raw answer, with the status byte
 * of that answer as the return value. The request is also logged as hex text, cut to a fixed
 * number of bytes.
 */
#include <stdio.h>

#include "BDS_SDKServices.h"

#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ILVExchange.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"

namespace {
// The log shows at most this many bytes of the request.
const int g_i_loggedBytes = ILV_ANSWER_SIZE;

// The frame (identifier, length byte, values) as hex, cut at g_i_loggedBytes.
void BDS_FormatFrame(const unsigned char* i_frame, char (&o_text)[3 * g_i_loggedBytes + 1]) {
  // Two header bytes plus the values: a length byte of 3 gives 5 bytes to print.
  int l_count = 2 + i_frame[1];
  if (l_count > g_i_loggedBytes) l_count = g_i_loggedBytes;
  // Each pass writes three characters and a terminator that the next pass overwrites, so n bytes
  // need 3n + 1 characters.
  for (int i = 0; i < l_count; i++) snprintf(o_text + 3 * i, 4, "%02X ", i_frame[i]);
  o_text[l_count > 0 ? 3 * l_count - 1 : 0] = '\0';
}
}  // namespace

BDS_API int BDS_ExchangeTransparentCommand(int i_handle, const unsigned char* i_request,
                                           unsigned char* o_answer) {
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  int l_result = BDS_CheckServiceHandle(i_handle, "BDS_ExchangeTransparentCommand");
  if (l_result != RC_OK) return l_result;
  // This must precede the formatting, which reads the request's length byte.
  if (!i_request || !o_answer) {
    BDS_LOG(1, "Exiting BDS_ExchangeTransparentCommand: no request or answer buffer.\n");
    return RC_INVALID_DEVICE_RESPONSE;
  }
  char l_text[3 * g_i_loggedBytes + 1];
  BDS_FormatFrame(i_request, l_text);
  BDS_LOG(1, "Entering BDS_ExchangeTransparentCommand to send %s to device %d.\n", l_text,
          i_handle);
  BDS_ILV_Exchange(BDS_GetDeviceSession(i_handle)->m_deviceIndex, i_request, o_answer,
                   ILV_STATUS_NO_ANSWER);
  return o_answer[ILV_STATUS_OFFSET];
}
