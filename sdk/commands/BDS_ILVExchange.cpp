/*
 * Wraps one Cablet exchange so that the answer buffer has defined contents even when the exchange
 * fails.
 */
#include <string.h>

#include "BDS_Cablet.h"
#include "BDS_Log.h"
#include "BDS_ILVExchange.h"

int BDS_ILV_Exchange(int i_device, const unsigned char* i_frame, unsigned char* o_answer,
                     unsigned char i_presetStatus) {
  memset(o_answer, 0, ILV_ANSWER_SIZE);
  // Has to follow the memset, which would otherwise wipe the preset to 0, the success status.
  o_answer[ILV_STATUS_OFFSET] = i_presetStatus;
  int l_result = BDS_ExchangeCommandWithBiometricDevice(i_device, i_frame, o_answer);
  BDS_LOG(3, "ILV sent, status from BDS_ExchangeCommandWithBiometricDevice is %d.\n", l_result);
  return l_result;
}
