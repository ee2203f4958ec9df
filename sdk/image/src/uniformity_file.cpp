#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "BDS_ImageFile.h"
#include "BDS_Log.h"
#include "BDS_OSTempFolder.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKImage.h"
#include "slp_format.h"

#define BDS_IMAGE_PATH_SIZE 512

namespace {

// The temporary folder may be shared with other users: the file is written under a fresh name
// (never through a planted link) and renamed over the old one only when complete.
int writeReplacing(const char* i_path, const BDS_Image* i_image) {
  char l_temporary[BDS_IMAGE_PATH_SIZE + 8];
  snprintf(l_temporary, sizeof l_temporary, "%s.XXXXXX", i_path);
  const int l_descriptor = mkstemp(l_temporary);
  FILE* l_file = l_descriptor >= 0 ? fdopen(l_descriptor, "w+b") : nullptr;
  if (!l_file) {
    if (l_descriptor >= 0) {
      close(l_descriptor);
      unlink(l_temporary);
    }
    BDS_LOG(2, "Exiting writeFileImage: target file invalid.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  int l_rc = BDS_slpWriteAndClose(l_file, i_image, 1, "writeFileImage");
  if (l_rc == RC_OK && rename(l_temporary, i_path) != 0) {
    BDS_LOG(2, "Exiting writeFileImage: target file invalid.\n");
    l_rc = RC_INVALID_IMAGE_FILE;
  }
  if (l_rc != RC_OK) unlink(l_temporary);
  return l_rc;
}
}  // namespace

int BDS_imageTempPath(const char* i_name, char* o_path, size_t i_size) {
  if (!i_name || !o_path || i_size == 0) return -1;
  // TMP, else TEMP, else the system's temporary folder (never the working directory, which
  // may not be writable for a service).
  char l_folder[BDS_IMAGE_PATH_SIZE];
  if (BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, l_folder, sizeof l_folder) != 0) return -1;
  const int l_length = snprintf(o_path, i_size, "%s/%s.slp", l_folder, i_name);
  // A cut path would name another file.
  return (l_length < 0 || (size_t)l_length >= i_size) ? -1 : 0;
}

int readFileImage(const char* i_name, BDS_Image* o_image) {
  BDS_LOG(2, "Entering readFileImage.\n");
  char l_path[BDS_IMAGE_PATH_SIZE];
  if (BDS_imageTempPath(i_name, l_path, sizeof l_path) != 0) {
    if (o_image) o_image->m_imageData = nullptr;
    BDS_LOG(2, "Exiting readFileImage: path too long.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  const int l_rc = BDS_ReadFileImage(l_path, o_image);
  BDS_LOG(2, "Exiting readFileImage with return code %d.\n", l_rc);
  return l_rc;
}

int writeFileImage(const char* i_name, const BDS_Image* i_image) {
  BDS_LOG(2, "Entering writeFileImage.\n");
  char l_path[BDS_IMAGE_PATH_SIZE];
  if (!i_image || !i_image->m_imageData) {
    BDS_LOG(2, "Exiting writeFileImage: BDS_Image invalid.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  if (BDS_imageTempPath(i_name, l_path, sizeof l_path) != 0) {
    BDS_LOG(2, "Exiting writeFileImage: path too long.\n");
    return RC_INVALID_IMAGE_FILE;
  }
  const int l_rc = writeReplacing(l_path, i_image);
  BDS_LOG(2, "Exiting writeFileImage with return code %d.\n", l_rc);
  return l_rc;
}

int ReadUniformityReference(BDS_Image* o_image) {
  return readFileImage("UniformityReference", o_image);
}

int WriteUniformityReference(const BDS_Image* i_image) {
  return writeFileImage("UniformityReference", i_image);
}

int BDS_VerifyReadFileImage(int* o_status, BDS_Image* o_image) {
  if (!o_image) {
    if (o_status) *o_status = -2;
    return -2;
  }
  if (o_status) *o_status = 0;
  return ReadUniformityReference(o_image);
}
