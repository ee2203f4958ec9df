// libforgeon.so for the manufacturing tests: see fake_forgeon.h.
#include "fake_forgeon.h"

#include <string.h>

#include "BDS_Ims.h"
#include "BDS_Interface.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeForgeonControl g_s_control;
unsigned char g_a_result[360];
const int g_i_blockSize = 13500;

// Records its arguments before it looks at the block, so a call refused with -16001 still counts.
// The caller's block must hold at least 13500 bytes; the size it passes in is not read, only
// overwritten.
int calibrate(const BDS_Image* i_raw, int i_outWidth, int i_outHeight, BDS_Buffer* io_block) {
  g_s_control.m_calls[IMS_SLOT_COMPUTE_DEVICE_CALIBRATION]++;
  g_s_control.m_outWidth = i_outWidth;
  g_s_control.m_outHeight = i_outHeight;
  if (i_raw) {
    g_s_control.m_imageWidth = i_raw->m_width;
    g_s_control.m_imageHeight = i_raw->m_height;
  }
  if (!io_block || !io_block->m_data) return -16001;
  memset(io_block->m_data, 0, g_i_blockSize);
  io_block->m_data[0] = FAKE_FORGEON_BLOCK_MARK;
  io_block->m_size = g_i_blockSize;
  // The scripted code comes after the block is filled, so a failing code also leaves a marked
  // block of 13500 bytes.
  return g_s_control.m_calibrationResult;
}

int region(const BDS_Buffer* i_block, const uint32_t* i_rawSize, const uint16_t* i_rect,
           int16_t* o_roi) {
  // Counted before the null check, so the number is 1-based and includes refused calls.
  const int l_call = ++g_s_control.m_calls[IMS_SLOT_GET_ROI];
  if (!i_block || !i_rawSize || !i_rect || !o_roi) return -16001;
  g_s_control.m_blockFirstByte = i_block->m_data[0];
  // Sizes and rectangles are appended before the scripted failure, so the failing call leaves its
  // record too.
  g_s_control.m_rawSizes.insert(g_s_control.m_rawSizes.end(), i_rawSize, i_rawSize + 2);
  g_s_control.m_rectangles.insert(g_s_control.m_rectangles.end(), i_rect, i_rect + 4);
  // With m_roiFailsAtCall 2 and m_roiResult -3, call 1 falls through and succeeds, and call 2
  // returns -3. A zero result never fails, whatever the call.
  if (g_s_control.m_roiFailsAtCall == 0 || g_s_control.m_roiFailsAtCall == l_call) {
    if (g_s_control.m_roiResult != 0) return g_s_control.m_roiResult;
  }
  // The raw region of a rectangle: its values doubled, so a test sees which one it came from.
  for (int l_i = 0; l_i < 4; l_i++) o_roi[l_i] = static_cast<int16_t>(2 * i_rect[l_i]);
  return 0;
}

// Fills slot 2 so that the later slots keep their positions; its calls are not counted.
int verify(void) { return 0; }

int analyse(int i_type, const BDS_Image* i_image, const BDS_Buffer* i_block, int i_value,
            BDS_Buffer* o_result) {
  g_s_control.m_calls[IMS_SLOT_ANALYSE_IMAGE]++;
  g_s_control.m_analysisType = i_type;
  g_s_control.m_value = i_value;
  if (i_image) {
    g_s_control.m_imageWidth = i_image->m_width;
    g_s_control.m_imageHeight = i_image->m_height;
  }
  if (i_block && i_block->m_data) g_s_control.m_blockFirstByte = i_block->m_data[0];
  memset(g_a_result, 0, sizeof(g_a_result));
  g_a_result[0] = static_cast<unsigned char>(i_type);
  if (o_result) {
    // The result points at the fake's static array: a caller must not free this pointer, and the
    // next analysis overwrites the bytes.
    o_result->m_data = g_a_result;
    o_result->m_size = sizeof(g_a_result);
  }
  return g_s_control.m_analysisResult;
}

int uniformity(const BDS_Image* i_black, BDS_Buffer* io_block) {
  g_s_control.m_calls[IMS_SLOT_COMPUTE_DEVICE_UNIFORMITY]++;
  if (!i_black || !io_block || !io_block->m_data) return -16001;
  g_s_control.m_imageWidth = i_black->m_width;
  g_s_control.m_imageHeight = i_black->m_height;
  // Keeps the address, not the bytes, so a test can tell the device's own block from a copy.
  g_s_control.m_uniformityBlock = io_block->m_data;
  if (g_s_control.m_uniformityResult != 0) return g_s_control.m_uniformityResult;
  io_block->m_data[1] = FAKE_FORGEON_BLACK_MARK;
  return 0;
}

// The position is the slot number, so the order must follow the IMS_SLOT_ values: calibration 0,
// region 1, analysis 3, uniformity 4.
void* g_p_table[IMS_SLOT_COUNT] = {
    reinterpret_cast<void*>(&calibrate), reinterpret_cast<void*>(&region),
    reinterpret_cast<void*>(&verify), reinterpret_cast<void*>(&analyse),
    reinterpret_cast<void*>(&uniformity)};
}  // namespace

// Looked up by name with dlsym, hence the C linkage and default visibility.
FAKE_EXPORT FakeForgeonControl* fakeForgeonControl(void) { return &g_s_control; }

FAKE_EXPORT int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count) {
  *o_type = DLL_TYPE_IMS;
  *o_version = IMS_INTERFACE_VERSION;
  *o_table = g_p_table;
  *o_count = IMS_SLOT_COUNT;
  return 0;
}
