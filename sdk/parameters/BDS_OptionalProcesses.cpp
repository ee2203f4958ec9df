/*
 * Runs background and then flare cancellation through the device's Orisca session and records each
 * on the image's flags. The image itself is not handed to Orisca; it supplies the number for the
 * log and receives the bits. A failure of the first step skips the second.
 */
#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_SDKParameters.h"

int BDS_OptionalProcesses(int i_handle, BDS_ProcessData* i_data, BDS_Image* io_image) {
  // Counts as success and leaves the flags as they were.
  if (i_data->m_setup.m_manufacturingMarker != BDS_MANUFACTURED) return 0;
  if (i_data->m_settings.m_backgroundCancellation == 2) {
    BDS_LOG(2, "BDS_OptionalProcesses: background cancellation of image #%u.\n",
            io_image->m_imageNumber);
    int l_result = BDS_ICS_Wrapper_CancelBackground(BDS_GetIcsSession(i_handle));
    // Set before the result is examined, so the bit is present even when the failure is returned.
    io_image->m_processingFlags |= BDS_PF_BACKGROUND_CANCELLATION;
    if (l_result != 0) {
      BDS_LOG(1, "Exiting BDS_OptionalProcesses: CancelBackground failed with error code %d.\n",
              l_result);
      return l_result;
    }
  }
  if (i_data->m_settings.m_flareCancellation == 2) {
    BDS_LOG(2, "BDS_OptionalProcesses: flare cancellation of image #%u.\n",
            io_image->m_imageNumber);
    int l_result = BDS_ICS_Wrapper_CancelFlare(BDS_GetIcsSession(i_handle));
    io_image->m_processingFlags |= BDS_PF_FLARE_CANCELLATION;
    if (l_result != 0) {
      BDS_LOG(1, "Exiting BDS_OptionalProcesses: CancelFlare failed with error code %d.\n",
              l_result);
      return l_result;
    }
  }
  return 0;
}
