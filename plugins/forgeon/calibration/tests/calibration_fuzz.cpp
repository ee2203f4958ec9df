// The whole device calibration on small arbitrary images and output sizes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "DeviceCalibration.h"

// The first six bytes choose the sizes: raw sides of 1 to 128 and output sides of 0 to 299, where
// 0 exercises the argument check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  if (i_size < 6) return 0;
  const uint32_t l_w = 1 + i_data[0] % 128, l_h = 1 + i_data[1] % 128;
  const unsigned l_outW = (unsigned)(i_data[2] | (i_data[3] << 8)) % 300;
  const unsigned l_outH = (unsigned)(i_data[4] | (i_data[5] << 8)) % 300;
  // Pixels beyond the input keep 230, and surplus input is ignored.
  std::vector<unsigned char> l_pixels((size_t)l_w * l_h, 230);
  for (size_t l_i = 6; l_i < i_size && l_i - 6 < l_pixels.size(); ++l_i)
    l_pixels[l_i - 6] = i_data[l_i];
  BDS_Image l_image{};
  l_image.m_width = l_w;
  l_image.m_height = l_h;
  l_image.m_imageData = l_pixels.data();
  BDS_Buffer l_model = {0, nullptr};
  Calibration_ComputeDeviceModel(&l_image, l_outW, l_outH, &l_model);
  // The pointer is null when no model was made, which free accepts.
  free(l_model.m_data);
  return 0;
}
