/*
 * Offers the statistics and log settings to callers that have the reserved services enabled. A
 * requested record is built straight into the caller's buffer, without entering the ring or the
 * log.
 */
#include "BDS_SDKStatistics.h"

#include "BDS_Binding.h"
#include "BDS_Log.h"
#include "BDS_SDKServices.h"

namespace {
const int g_i_noDevice = -1;

int BDS_TakeStatistics(int i_handle, BDS_EventRecord* o_record) {
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  // Handle -1 asks for the library's counters alone, so no device has to be open and no pending
  // error is taken.
  if (i_handle != g_i_noDevice) {
    int l_result = BDS_CheckServiceHandle(i_handle, "BDS_GetCurrentStatistics");
    if (l_result != RC_OK) return l_result;
  }
  if (!o_record) return RC_INVALID_DEVICE_HANDLE;
  BDS_BuildEventRecord(BDS_EVENT_STATISTICS_REQUEST, i_handle, o_record);
  return RC_OK;
}
}  // namespace

BDS_API int BDS_GetCurrentStatistics(int i_handle, BDS_EventRecord* o_record) {
  BDS_LOG(1, "Entering BDS_GetCurrentStatistics.\n");
  int l_result = BDS_TakeStatistics(i_handle, o_record);
  BDS_LOG(1, "Exiting BDS_GetCurrentStatistics with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_DefineLogParameters(const char* i_path, int i_eventMask) {
  BDS_LOG(1, "Entering BDS_DefineLogParameters.\n");
  // Refusing here leaves both the log path and the mask as they were.
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  BDS_SetEventLog(i_path, i_eventMask);
  BDS_LOG(1, "Exiting BDS_DefineLogParameters with return code 0.\n");
  return RC_OK;
}
