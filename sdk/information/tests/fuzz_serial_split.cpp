// The serial-number split over arbitrary descriptor bytes: the field need not be terminated,
// and the split must keep every name terminated and within its field.
#include <stdlib.h>
#include <string.h>

#include "BDS_ReturnCodes.h"
#include "BDS_SDKInformation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  BDS_BiometricDeviceDescriptor l_descriptor;
  memset(&l_descriptor, 0, sizeof(l_descriptor));
  memcpy(&l_descriptor, i_data, i_size < sizeof(l_descriptor) ? i_size : sizeof(l_descriptor));
  BDS_BiometricDeviceDescriptor l_before = l_descriptor;
  int l_result = BDS_SplitSerialNumber(&l_descriptor);
  if (l_result == RC_DEVICE_NOT_MANUFACTURED) {
    if (memcmp(&l_before, &l_descriptor, sizeof(l_descriptor)) != 0) abort();
    return 0;
  }
  if (l_result != RC_OK) abort();
  const size_t l_field = sizeof(l_descriptor.m_vendorName);
  if (strnlen(l_descriptor.m_vendorName, l_field) == l_field) abort();
  if (strnlen(l_descriptor.m_deviceName, l_field) == l_field) abort();
  if (strcmp(l_descriptor.m_vendorName, l_descriptor.m_deviceName) != 0) abort();
  if (memchr(l_descriptor.m_vendorName, '-', strlen(l_descriptor.m_vendorName))) abort();
  return 0;
}
