#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"

BDS_API int BDS_FreeMemoryOfImage(BDS_Image* io_image) {
  BDS_LOG(1, "Entering BDS_FreeMemoryOfImage.\n");
  if (io_image && io_image->m_imageData) {
    BDS_imageRelease(io_image->m_imageData);
    io_image->m_imageData = nullptr;
  }
  BDS_LOG(1, "Exiting BDS_FreeMemoryOfImage with return code %d.\n", RC_OK);
  return RC_OK;
}

BDS_API bool BDS_IsFingerFilteringActivated(int i_handle) {
  // The byte lives in the device table: a handle outside it reads as not activated.
  if (i_handle < 0 || i_handle >= BDS_MAX_DEVICES) return false;
  return BDS_GetProcessData(i_handle)->m_settings.m_fingerFiltering != 0;
}
