/*
 * Reads and writes device containers for callers that have the reserved services enabled. Both
 * services pass through one shared check of the switch, the handle, the pending error, the length
 * and the buffer, and only then narrow the length and send the command, whose result goes back
 * unchanged.
 */
#include "BDS_SDKServices.h"

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCommands.h"

namespace {
// The largest length that survives the cast to unsigned short in the two services; 65536 would
// become 0 and 65540 would become 4.
const int g_i_maxContainerLength = 0xFFFF;

// The checks both container services make, in their order.
int BDS_CheckContainerAccess(int i_handle, int i_length, const void* i_buffer,
                             const char* i_function) {
  // This comes before the handle check, so a call refused here leaves a pending error in the
  // session.
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  int l_result = BDS_CheckServiceHandle(i_handle, i_function);
  if (l_result != RC_OK) return l_result;
  // The command carries a 16-bit length; a longer one would move a different amount.
  if (i_length < 0 || i_length > g_i_maxContainerLength || (i_length > 0 && !i_buffer)) {
    BDS_LOG(1, "Exiting %s: container length %d is out of range.\n", i_function, i_length);
    return RC_INVALID_DEVICE_RESPONSE;
  }
  return RC_OK;
}
}  // namespace

BDS_API int BDS_DeviceReadContainer(int i_handle, int i_container, int i_length,
                                    unsigned char* o_data) {
  BDS_LOG(1, "Entering BDS_DeviceReadContainer.\n");
  int l_result = BDS_CheckContainerAccess(i_handle, i_length, o_data, "BDS_DeviceReadContainer");
  if (l_result == RC_OK)
    l_result = BDS_ILV_ReadContainer(i_handle, static_cast<unsigned char>(i_container),
                                     static_cast<unsigned short>(i_length), o_data);
  BDS_LOG(1, "Exiting BDS_DeviceReadContainer with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_DeviceWriteContainer(int i_handle, int i_container, int i_length,
                                     const unsigned char* i_data) {
  BDS_LOG(1, "Entering BDS_DeviceWriteContainer.\n");
  int l_result = BDS_CheckContainerAccess(i_handle, i_length, i_data, "BDS_DeviceWriteContainer");
  if (l_result == RC_OK)
    l_result = BDS_ILV_WriteContainer(i_handle, static_cast<unsigned char>(i_container),
                                      static_cast<unsigned short>(i_length), i_data);
  BDS_LOG(1, "Exiting BDS_DeviceWriteContainer with return code %d.\n", l_result);
  return l_result;
}
