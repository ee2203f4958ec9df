/*
 * Moves a finished capture's image to its caller and settles its fate. A getter first takes the
 * image, then either delivers it, which processes, seals and counts it, or invalidates it and asks
 * for the failure code.
 */
#include <string.h>

#include "BDS_Devices.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKGetters.h"
#include "BDS_SDKImage.h"
#include "BDS_SDKParameters.h"

void BDS_TakeFinalImage(int i_handle, BDS_Image* o_image) {
  BDS_Image& l_final = BDS_GetProcessData(i_handle)->m_output.m_finalImage;
  *o_image = l_final;
  // Clearing the pointer leaves the caller as the one owner of the pixels.
  l_final.m_imageData = nullptr;
}

void BDS_InvalidateImage(BDS_Image* io_image) {
  if (io_image->m_width && io_image->m_height && io_image->m_imageData) {
    // One byte per pixel, so 16 x 12 fills 192 bytes; the product is 64-bit because two 32-bit
    // sides can overflow.
    memset(io_image->m_imageData, 255,
           static_cast<size_t>(static_cast<uint64_t>(io_image->m_width) * io_image->m_height));
    return;
  }
  io_image->m_width = 0;
  io_image->m_height = 0;
  BDS_imageRelease(io_image->m_imageData);
  io_image->m_imageData = nullptr;
}

bool BDS_DeliverImage(int i_handle, BDS_Image* io_image, int i_counter) {
  if (!io_image->m_width || !io_image->m_height || !io_image->m_imageData) {
    BDS_LOG(1, "No pixels in the final image: nothing delivered.\n");
    BDS_InvalidateImage(io_image);
    return false;
  }
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_OptionalProcesses(i_handle, &l_data, io_image);
  // Sealed after the optional processes, as a later change of the image could break the seal.
  BDS_FinalizeImage(io_image, 0);
  l_data.m_statistics[i_counter]++;
  return true;
}

int BDS_CaptureFailure(int i_handle, BDS_CaptureOutcome i_outcome) {
  if (BDS_IsUnplugged(i_handle)) return RC_DEVICE_WAS_UNPLUGGED;
  if (i_outcome == BDS_OUTCOME_STOP &&
      BDS_GetDeviceSession(i_handle)->m_pendingError == IE_USB_READ_TIMEOUT)
    return RC_BROKEN_DEVICE;
  return RC_END_ON_TIMEOUT;
}
