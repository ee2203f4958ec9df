// Slot 4: the black image reduced to its grid and appended to the caller's block as record 2.
#include <stddef.h>

#include <vector>

#include "BDS_ImsEntryPoints.h"
#include "BlackImageReduce.h"
#include "CalibrationParameters.h"
#include "GeometryLib.h"

IMS_API int BDS_IMS_ComputeDeviceUniformityParameters(const BDS_Image* i_black,
                                                      BDS_Buffer* io_block) {
  // The limit of 0xFFFF on each side makes the narrowing to 16 bits below lossless.
  if (i_black == nullptr || i_black->m_imageData == nullptr || i_black->m_width == 0 ||
      i_black->m_height == 0 || i_black->m_width > 0xFFFF || i_black->m_height > 0xFFFF ||
      io_block == nullptr || io_block->m_data == nullptr)
    return IMS_ERROR_BASE + GEOMETRY_ERR_ARGUMENT;
  // The block must already be a whole one; a shorter one gets the code of a wrong magic.
  if (io_block->m_size < CALIBRATION_PARAMETERS_SIZE) return CALIBRATION_ERR_MAGIC;
  const uint16_t l_width = (uint16_t)i_black->m_width, l_height = (uint16_t)i_black->m_height;
  uint16_t l_gw, l_gh;
  CalibrationParameters_GridSize(l_width, l_height, &l_gw, &l_gh);
  // The grid size follows from the image size: 1600 x 1500 gives 50 x 94 bytes.
  std::vector<unsigned char> l_grid((size_t)l_gw * l_gh);
  BlackImage_Reduce(l_width, l_height, l_gw, l_gh, BLACKIMAGE_BLOCK_WIDTH, BLACKIMAGE_BLOCK_HEIGHT,
                    i_black->m_imageData, l_grid.data());
  // The result is passed on without IMS_ERROR_BASE, so a grid that does not fit comes back as
  // CALIBRATION_ERR_NO_ROOM. Room is checked only here, after the reduction.
  return CalibrationParameters_AppendBlackImage(io_block->m_data, l_width, l_height, l_grid.data());
}
