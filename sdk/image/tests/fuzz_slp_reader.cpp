// The .slp reader over arbitrary file contents.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "BDS_ImageCounters.h"
#include "BDS_ImageFile.h"
#include "BDS_ReturnCodes.h"

// The reader takes a path, so each input is first written to a file and then read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  const char* l_folder = getenv("TMPDIR");
  // The process id keeps parallel fuzzing processes off each other's file.
  static const std::string s_path = std::string(l_folder && *l_folder ? l_folder : "/tmp") +
                                    "/fuzz_slp_" + std::to_string(getpid()) + ".slp";
  FILE* l_file = fopen(s_path.c_str(), "wb");
  if (!l_file) return 0;
  fwrite(i_data, 1, i_size, l_file);
  fclose(l_file);
  BDS_Image l_image{};
  const int l_rc = BDS_ReadFileImage(s_path.c_str(), &l_image);
  unlink(s_path.c_str());  // libFuzzer leaves without running destructors
  // Success and a non-null pixel pointer must go together; abort makes the fuzzer report the
  // input.
  if ((l_rc == RC_OK) != (l_image.m_imageData != nullptr)) abort();
  if (l_rc == RC_OK) {
    // Touch every pixel the record claims.
    volatile unsigned char l_sum = 0;
    // A buffer smaller than width x height would be overrun here, and volatile keeps the reads
    // from being dropped.
    for (size_t l_i = 0; l_i < (size_t)l_image.m_width * l_image.m_height; ++l_i)
      l_sum = (unsigned char)(l_sum + l_image.m_imageData[l_i]);
    BDS_imageRelease(l_image.m_imageData);
  }
  return 0;
}
