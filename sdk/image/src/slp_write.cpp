/*
 * Writes an image record to a file, either with the .slp header or as bare pixels. Both public
 * writers go through writeFile, which checks the record, opens the path and passes the stream to
 * BDS_slpWriteAndClose. That function can also be given a stream opened elsewhere, and it closes
 * the stream on success and on failure.
 */
#include "BDS_ImageFile.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "slp_format.h"

namespace {
// Needs a record with pixels, which the callers check first. The stream stays open on each return.
int writeRows(FILE* i_file, const BDS_Image* i_image, int i_withHeader, const char* i_function) {
  if (i_withHeader) {
    unsigned char l_header[SLP_HEADER_SIZE];
    BDS_slpEncodeHeader(i_image, l_header);
    if (fwrite(l_header, 1, sizeof l_header, i_file) != sizeof l_header) {
      BDS_LOG(1, "Exiting %s: BDS_Image invalid.\n", i_function);
      return RC_INVALID_IMAGE_FILE;
    }
  }
  // As size_t, the width makes the row offset below a size_t product too.
  const size_t l_width = i_image->m_width;
  for (uint32_t l_row = 0; l_row < i_image->m_height; ++l_row) {
    if (fwrite(i_image->m_imageData + l_row * l_width, 1, l_width, i_file) != l_width) {
      BDS_LOG(1, "Exiting %s: line %d of image has incorrect width.\n", i_function, (int)l_row);
      return RC_INVALID_IMAGE_FILE;
    }
  }
  return RC_OK;
}

int writeFile(const char* i_path, const BDS_Image* i_image, int i_withHeader,
              const char* i_function) {
  BDS_LOG(1, "Entering %s.\n", i_function);
  // Refused before the file is touched, so an existing file is not truncated for nothing.
  if (!i_image || !i_image->m_imageData) {
    BDS_LOG(1, "Exiting %s: BDS_Image invalid.\n", i_function);
    return RC_INVALID_IMAGE_FILE;
  }
  FILE* l_file = i_path ? fopen(i_path, "w+b") : nullptr;
  if (!l_file) {
    BDS_LOG(1, "Exiting %s: target file invalid.\n", i_function);
    return RC_INVALID_IMAGE_FILE;
  }
  // The stream is closed when this returns, so l_file must not be used again.
  const int l_rc = BDS_slpWriteAndClose(l_file, i_image, i_withHeader, i_function);
  BDS_LOG(1, "Exiting %s with return code %d.\n", i_function, l_rc);
  return l_rc;
}
}  // namespace

int BDS_slpWriteAndClose(FILE* i_file, const BDS_Image* i_image, int i_withHeader,
                         const char* i_function) {
  int l_rc = writeRows(i_file, i_image, i_withHeader, i_function);
  // Buffered bytes may fail only at close: that is a failed write too.
  if (fclose(i_file) != 0 && l_rc == RC_OK) {
    BDS_LOG(1, "Exiting %s: target file invalid.\n", i_function);
    l_rc = RC_INVALID_IMAGE_FILE;
  }
  return l_rc;
}

BDS_API int BDS_WriteFileImage(const char* i_path, const BDS_Image* i_image) {
  return writeFile(i_path, i_image, 1, "BDS_WriteFileImage");
}

BDS_API int BDS_WriteRawFileImage(const char* i_path, const BDS_Image* i_image) {
  // A raw file carries no dimensions, so its reader has to know them.
  return writeFile(i_path, i_image, 0, "BDS_WriteRawFileImage");
}
