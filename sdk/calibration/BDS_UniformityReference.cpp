/*
 * Keeps the uniformity reference in step between memory and its file. The reference is read back
 * at an expected size, made from the embedded artificial image, or replaced by the pixels of
 * another image; the last two end by writing the file. Images handed out own their pixels, and the
 * caller releases them.
 */
#include <string.h>

#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_SDKInformation.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCalibration.h"
#include "BDS_SDKImage.h"

int GetUniformityReferenceImage(int i_width, int i_height, BDS_Image* o_image) {
  if (i_width <= 0 || i_height <= 0 || !o_image) return -4;
  BDS_Image l_read;
  memset(&l_read, 0, sizeof l_read);
  int l_status = 0;
  const int l_result = BDS_VerifyReadFileImage(&l_status, &l_read);
  if (l_status != 0) return -3;
  if (l_result == RC_INVALID_IMAGE_FILE) return -1;
  if (l_result != RC_OK) return -3;
  if (l_read.m_width != static_cast<uint32_t>(i_width) ||
      l_read.m_height != static_cast<uint32_t>(i_height)) {
    // The file was read in full, so its pixels are released here; *o_image stays as it was.
    BDS_imageRelease(l_read.m_imageData);
    return -2;
  }
  *o_image = l_read;
  return 0;
}

int LoadUniformityImage(int i_width, int i_height, BDS_Image* o_image) {
  if (i_width <= 0 || i_height <= 0 || !o_image) return -3;
  BDS_NoteArtificialUniformity();
  BDS_Image l_resource;
  const int l_result = BDS_LoadUniformityResource(&l_resource);
  if (l_result != 0) return l_result;
  BDS_Image l_cropped = l_resource;
  l_cropped.m_width = static_cast<uint32_t>(i_width);
  l_cropped.m_height = static_cast<uint32_t>(i_height);
  // The copy keeps the resource's other header fields, but must drop its pointer: the crop accepts
  // only a destination without pixels.
  l_cropped.m_imageData = nullptr;
  if (CenterCropRawImage(&l_cropped, &l_resource) != 0) return -1;
  // This comes after the crop, once the new size and pixels are both in place.
  BDS_FinalizeImage(&l_cropped, 0);
  *o_image = l_cropped;
  // On -2 *o_image already holds the cropped image, which the caller still has to release.
  if (WriteUniformityReference(o_image) != RC_OK) return -2;
  return 0;
}

int UpdateUniformityReference(BDS_Image* io_reference, const BDS_Image* i_source) {
  if (!io_reference || !i_source || !i_source->m_imageData) return -1;
  const uint64_t l_size = static_cast<uint64_t>(i_source->m_width) * i_source->m_height;
  if (io_reference->m_width == i_source->m_width && io_reference->m_height == i_source->m_height &&
      io_reference->m_imageData) {
    memcpy(io_reference->m_imageData, i_source->m_imageData, l_size);
    // The checksum goes with the pixels: the reference's own would no longer match them.
    io_reference->m_checksum = i_source->m_checksum;
  } else {
    BDS_imageRelease(io_reference->m_imageData);
    *io_reference = *i_source;
    io_reference->m_imageData = BDS_imageAllocate(l_size);
    if (!io_reference->m_imageData) {
      // Clears the size copied from the source, so that the record does not announce pixels it
      // lacks.
      memset(io_reference, 0, sizeof *io_reference);
      return -2;
    }
    memcpy(io_reference->m_imageData, i_source->m_imageData, l_size);
  }
  const int l_result = WriteUniformityReference(io_reference);
  if (l_result != RC_OK) {
    BDS_LOG(1,
            "UpdateUniformityReference: Updated UniformityReference image wan't be written to "
            "UniformityRefrence.slp image file (Error: %d)\n",
            l_result);
    // The record in memory keeps the new pixels even though the file was not written.
    return l_result;
  }
  return 0;
}
