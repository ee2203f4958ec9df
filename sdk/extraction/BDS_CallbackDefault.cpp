/*
 * Stands in for an application's live callback and only counts the image; a null image is logged
 * as number 0, and a handle out of range skips the count.
 */
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_Log.h"

int BDS_callbackDefault(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo*, unsigned char*,
                        void*) {
  BDS_LOG(3, "Entering BDS_callbackDefault for image #%u.\n",
          i_image ? i_image->m_imageNumber : 0u);
  if (i_handle >= 0 && i_handle < BDS_MAX_DEVICES)
    BDS_GetProcessData(i_handle)->m_statistics[BDS_STAT_IMAGES_TO_CALLBACK]++;
  return 0;
}
