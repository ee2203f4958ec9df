// The finished sample's post-processing and record on arbitrary images: the background table
// for one size used on an image of another, then a finger image record of up to four views
// with any sizes, resolutions, compression codes and data lengths. The record written is as
// long as it says, and everything built is released.
//
// Input: the table's width and height, the view count and the target compression (4 bytes),
// then 12 bytes per view, then the pixels (tiled over every image).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "FingerImageRecord.h"
#include "SampleLut.h"

namespace {

const size_t g_z_viewBytes = 12;

struct View {
  FingerImageDescription m_image;
  FingerViewDescription m_view;
};

uint16_t u16(const uint8_t* i_bytes) { return uint16_t(i_bytes[0] | i_bytes[1] << 8); }

View readView(const uint8_t* i_bytes, const unsigned char* i_pixels) {
  View l_v = {};
  l_v.m_image.imageWidth = uint16_t(1 + i_bytes[0] % 64);
  l_v.m_image.imageHeight = uint16_t(1 + i_bytes[1] % 64);
  l_v.m_image.horizontalResolution = u16(i_bytes + 2);
  l_v.m_image.verticalResolution = u16(i_bytes + 4);
  l_v.m_image.compression = i_bytes[6] % 8;
  l_v.m_image.pixelDepth = i_bytes[7];
  l_v.m_image.imageDataLength = i_bytes[8] * 16u;  // within the pixels below
  l_v.m_image.imageData = i_pixels;
  l_v.m_view.fingerPosition = i_bytes[9];
  l_v.m_view.fingerQuality = i_bytes[10];
  l_v.m_view.impressionType = i_bytes[11];
  return l_v;
}

void brighten(int i_tableWidth, int i_tableHeight, int i_width, int i_height,
              const unsigned char* i_pixels) {
  SampleLut l_table = nullptr;
  if (init_lut_obg(&l_table, i_tableWidth, i_tableHeight) != LUT_OK) return;
  std::vector<unsigned char> l_out((size_t)i_width * i_height);
  SaturOutsidePrintsDetected(i_pixels, l_out.data(), i_width, i_height, l_table);
  if (close_lut_obg(&l_table) != LUT_OK || l_table) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  if (i_size < 4) return 0;
  const int l_count = 1 + i_data[2] % 4;
  const size_t l_header = 4 + l_count * g_z_viewBytes;
  if (i_size <= l_header) return 0;
  // Enough for the largest image (64 x 64) and the longest data (255 x 16 bytes).
  std::vector<unsigned char> l_pixels(64 * 64);
  for (size_t l_i = 0; l_i < l_pixels.size(); ++l_i)
    l_pixels[l_i] = i_data[l_header + l_i % (i_size - l_header)];

  std::vector<View> l_views;
  for (int l_i = 0; l_i < l_count; ++l_i)
    l_views.push_back(readView(i_data + 4 + l_i * g_z_viewBytes, l_pixels.data()));
  const FingerImageDescription& l_first = l_views[0].m_image;
  brighten(i_data[0] % 80, i_data[1] % 80, l_first.imageWidth, l_first.imageHeight,
           l_pixels.data());

  std::vector<const FingerImageDescription*> l_images;
  std::vector<const FingerViewDescription*> l_descriptions;
  for (const View& l_v : l_views) {
    l_images.push_back(&l_v.m_image);
    l_descriptions.push_back(&l_v.m_view);
  }
  FingerImageRecord l_record;
  if (createFingerImageRecord(l_images.data(), l_descriptions.data(), l_count, &l_record) ==
      FIR_OK) {
    unsigned char* l_buffer = nullptr;
    size_t l_length = 0;
    if (writeFingerImageRecord(&l_record, i_data[3] % 8, &l_buffer, &l_length) == FIR_OK) {
      if (l_length != l_record.m_recordLength || memcmp(l_buffer, "FIR", 4) != 0) abort();
      free(l_buffer);
    }
  }
  if (freeFingerImageRecord(&l_record) != FIR_OK || l_record.m_views) abort();
  return 0;
}
