/*
 * Checks a sealed record in a fixed order, magic, version, pixels, checksum, and reports the first
 * check that fails. The logging entry point wraps the check, so its several returns share one exit
 * message.
 */
#include "BDS_ImageFile.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKImage.h"

static int verify(const BDS_Image* i_image) {
  if (!i_image || i_image->m_magic != BDS_IMAGE_MAGIC) return RC_INVALID_IMAGE_MAGIC;
  if (i_image->m_version != BDS_IMAGE_VERSION) return RC_INVALID_IMAGE_VERSION;
  // Without pixels there is nothing the checksum could vouch for.
  if (!i_image->m_imageData) return RC_INVALID_IMAGE_CHECKSUM;
  // The no-checksum marker ends the test early, so such frames cost no pass over the pixels.
  if (i_image->m_checksum != BDS_IMAGE_NO_CHECKSUM &&
      i_image->m_checksum != BDS_ComputeImageChecksum(i_image))
    return RC_INVALID_IMAGE_CHECKSUM;
  return RC_OK;
}

BDS_API int BDS_VerifyImage(const BDS_Image* i_image) {
  BDS_LOG(1, "Entering BDS_VerifyImage.\n");
  const int l_rc = verify(i_image);
  BDS_LOG(1, "Exiting BDS_VerifyImage with return code %d.\n", l_rc);
  return l_rc;
}
