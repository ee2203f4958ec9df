/*
 * Hands out a copy of a device session's descriptor and, while g_i_reservedServices is nonzero,
 * splits the serial number in that copy. The session's own record stays unsplit, so repeated calls
 * start from the same text.
 */
#include <string.h>

#include "BDS_SDKInformation.h"

#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"

int BDS_SplitSerialNumber(BDS_BiometricDeviceDescriptor* io_descriptor) {
  const size_t l_field = sizeof(io_descriptor->m_serialNumber);
  char l_serial[sizeof(io_descriptor->m_serialNumber) + 1];
  // The enumeration fills the field from the device: it need not be terminated.
  memcpy(l_serial, io_descriptor->m_serialNumber, l_field);
  l_serial[l_field] = '\0';
  // Without a hyphen strcspn returns the whole length, so "AB12" is all model with an empty rest,
  // while "AB12-34-5" gives "AB12" and "34-5".
  size_t l_model = strcspn(l_serial, "-");
  if (l_model == 0) return RC_DEVICE_NOT_MANUFACTURED;
  const char* l_rest = l_serial[l_model] == '-' ? l_serial + l_model + 1 : "";
  // Only a full field without a hyphen gets here: 256 is cut to 255 to leave room for the
  // terminator.
  if (l_model >= l_field) l_model = l_field - 1;
  memcpy(io_descriptor->m_vendorName, l_serial, l_model);
  io_descriptor->m_vendorName[l_model] = '\0';
  memcpy(io_descriptor->m_deviceName, l_serial, l_model);
  io_descriptor->m_deviceName[l_model] = '\0';
  // The rest is at most 254 characters, after one model character and the hyphen, so the zero fill
  // also terminates it.
  memset(io_descriptor->m_serialNumber, 0, l_field);
  memcpy(io_descriptor->m_serialNumber, l_rest, strlen(l_rest));
  return RC_OK;
}

BDS_API int BDS_GetBiometricDeviceDescriptor(int i_deviceIndex,
                                             BDS_BiometricDeviceDescriptor* o_descriptor) {
  BDS_LOG(1, "Entering BDS_GetBiometricDeviceDescriptor.\n");
  if (i_deviceIndex < 0 || i_deviceIndex >= g_i_maxDevices || !o_descriptor) {
    BDS_LOG(1, "Exiting BDS_GetBiometricDeviceDescriptor: invalid device index.\n");
    return RC_INVALID_DEVICE_INDEX;
  }
  *o_descriptor = BDS_GetDeviceSession(i_deviceIndex)->m_descriptor;
  int l_result = g_i_reservedServices ? BDS_SplitSerialNumber(o_descriptor) : RC_OK;
  BDS_LOG(1, "Exiting BDS_GetBiometricDeviceDescriptor with return code %d.\n", l_result);
  return l_result;
}
