// Hands one raw frame of device 0 straight to the per-frame processing, under "DeviceMutex" as
// the extraction thread does, without the stream or the FIFO in between.
#pragma once

#include <stdint.h>

#include "BDS_Devices.h"
#include "BDS_Extraction.h"

namespace bench_support {

// i_pixels holds a frame of area 1's raw size; the processing may change it in place.
inline void processRawFrame(unsigned char* i_pixels, uint32_t i_number) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(0);
  BDS_Image l_frame = {};
  l_frame.m_width = l_data.m_setup.m_rawArea[0][2];
  l_frame.m_height = l_data.m_setup.m_rawArea[0][3];
  l_frame.m_imageNumber = i_number;
  l_frame.m_imageData = i_pixels;
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  BDS_callbackProcess(&l_frame, 0, l_deviceHold);
}

}  // namespace bench_support
