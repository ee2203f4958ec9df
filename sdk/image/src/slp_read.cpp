/*
 * Loads an .slp file into a record: header, size limits, then the rows into a new buffer. The
 * record receives the pixel pointer only after the last row has arrived, and the caller then owns
 * the buffer and returns it with BDS_imageRelease. Magic, version and checksum are passed on
 * unchecked.
 */
#include "BDS_ImageCounters.h"
#include "BDS_ImageFile.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "slp_format.h"

int BDS_slpRead(FILE* i_file, BDS_Image* o_image) {
  o_image->m_imageData = nullptr;
  unsigned char l_header[SLP_HEADER_SIZE];
  if (fread(l_header, 1, sizeof l_header, i_file) != sizeof l_header) {
    BDS_LOG(1, "Exiting BDS_ReadFileImage: incorrect size of BDS_Image.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  BDS_slpDecodeHeader(l_header, o_image);
  // Must come before the allocation: it bounds the buffer to 2208 x 3000 = 6,624,000 bytes.
  if (o_image->m_height > SLP_MAX_HEIGHT || o_image->m_width > SLP_MAX_WIDTH) {
    BDS_LOG(1, "Exiting BDS_ReadFileImage: incorrect size of BDS_Image.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  const size_t l_width = o_image->m_width;
  unsigned char* l_pixels = BDS_imageAllocate((uint64_t)l_width * o_image->m_height);
  if (!l_pixels) {
    BDS_LOG(1, "Exiting BDS_ReadFileImage: file doesn't contain an image.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  for (uint32_t l_row = 0; l_row < o_image->m_height; ++l_row) {
    // With width 0, fread returns 0, which equals the width, so an empty row passes. Bytes after
    // the last row are not looked at.
    if (fread(l_pixels + l_row * l_width, 1, l_width, i_file) != l_width) {
      BDS_imageRelease(l_pixels);
      BDS_LOG(1, "Exiting BDS_ReadFileImage: line %d doesn't have the right width.\n", (int)l_row);
      return RC_INVALID_IMAGE_FILE;
    }
  }
  o_image->m_imageData = l_pixels;
  return RC_OK;
}

BDS_API int BDS_ReadFileImage(const char* i_path, BDS_Image* o_image) {
  BDS_LOG(1, "Entering BDS_ReadFileImage.\n");
  if (!o_image) {
    BDS_LOG(1, "Exiting BDS_ReadFileImage: incorrect size of BDS_Image.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  // Cleared before the open, so a missing file leaves no stale pointer either.
  o_image->m_imageData = nullptr;
  // Read-only access: a write-protected file is still an image.
  FILE* l_file = i_path ? fopen(i_path, "rb") : nullptr;
  if (!l_file) {
    BDS_LOG(1, "Exiting BDS_ReadFileImage: No Image.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  const int l_rc = BDS_slpRead(l_file, o_image);
  fclose(l_file);
  BDS_LOG(1, "Exiting BDS_ReadFileImage with return code %d.\n", l_rc);
  return l_rc;
}
