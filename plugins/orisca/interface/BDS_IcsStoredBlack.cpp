/*
 * Keeps one full-size black image for the whole process, rebuilt from record 2 of a calibration
 * block. A load drops the previous image, expands the record's small grid into a new buffer, and
 * stores the pointer and size together only on success. Users reach the pixels through a callback
 * that runs under the same mutex, so no load or release can free them meanwhile.
 */
#include <mutex>
#include <stdlib.h>
#include <string.h>

#include "BDS_IcsSessionData.h"
#include "BlackImageExpand.h"
#include "CalibrationParameters.h"
#include "GlobalUniformity.h"

namespace {
std::mutex g_m_storedBlack;
unsigned char* g_p_storedBlack = nullptr;
uint32_t g_u_storedWidth = 0;
uint32_t g_u_storedHeight = 0;

// The caller must hold g_m_storedBlack. Repeated calls are harmless, since free accepts null.
void BDS_ReleaseLocked() {
  free(g_p_storedBlack);
  g_p_storedBlack = nullptr;
  g_u_storedWidth = 0;
  g_u_storedHeight = 0;
}

// Expands record 2 into o_image (i_width x i_height bytes).
int BDS_ExpandRecord2(const BDS_Buffer* i_block, uint32_t i_width, uint32_t i_height,
                      unsigned char* o_image) {
  if (!i_block || !i_block->m_data || i_block->m_size < CALIBRATION_PARAMETERS_SIZE)
    return ICS_BASE_UNIFORMITY + CALIBRATION_ERR_MAGIC;
  uint16_t l_gridWidth = 0, l_gridHeight = 0;
  CalibrationParameters_GridSize(static_cast<uint16_t>(i_width), static_cast<uint16_t>(i_height),
                                 &l_gridWidth, &l_gridHeight);
  // The unsigned product cannot overflow: 65535 x 65535 = 4294836225 still fits in 32 bits.
  const unsigned l_gridSize = static_cast<unsigned>(l_gridWidth) * l_gridHeight;
  unsigned char* l_grid = static_cast<unsigned char*>(calloc(1, l_gridSize ? l_gridSize : 1));
  if (!l_grid) return ICS_BASE_UNIFORMITY + GU_ERR_MEMORY;
  int l_width = 0, l_height = 0;
  unsigned l_gridLength = 0;
  int l_result = CalibrationParameters_ReadBlackImageRecord(i_block->m_data, &l_width, &l_height,
                                                            l_grid, l_gridSize, &l_gridLength);
  if (l_result != 0) {
    l_result += ICS_BASE_UNIFORMITY;
  } else if (static_cast<uint32_t>(l_width) != i_width ||
             static_cast<uint32_t>(l_height) != i_height || l_gridLength != l_gridSize) {
    // The record must match both the white image's size and the grid length computed from it,
    // because the expansion below works with those sizes and not with the record's.
    l_result = ICS_BASE_UNIFORMITY + GU_ERR_SIZE;
  } else {
    l_result = BDS_IcsResult(BlackImage_Expand(l_gridWidth, l_gridHeight, static_cast<int>(i_width),
                                               static_cast<int>(i_height), l_grid, o_image),
                             ICS_BASE_UNIFORMITY);
  }
  free(l_grid);
  return l_result;
}
}  // namespace

int BDS_IcsLoadStoredBlack(const BDS_Buffer* i_block, uint32_t i_width, uint32_t i_height) {
  std::lock_guard<std::mutex> l_lock(g_m_storedBlack);
  // The old image goes before any check, so even a refused size leaves nothing stored.
  BDS_ReleaseLocked();
  // Grid sizes are 16-bit: larger images have no record 2.
  if (i_width == 0 || i_height == 0 || i_width > 0xFFFF || i_height > 0xFFFF)
    return ICS_BASE_UNIFORMITY + GU_ERR_SIZE;
  uint64_t l_size = static_cast<uint64_t>(i_width) * i_height;
  unsigned char* l_pixels = static_cast<unsigned char*>(calloc(1, l_size));
  if (!l_pixels) return ICS_BASE_UNIFORMITY + GU_ERR_MEMORY;
  // The expansion fills a local buffer, so a failure has only that buffer to free and the globals
  // stay empty.
  int l_result = BDS_ExpandRecord2(i_block, i_width, i_height, l_pixels);
  if (l_result != 0) {
    free(l_pixels);
    return l_result;
  }
  g_p_storedBlack = l_pixels;
  g_u_storedWidth = i_width;
  g_u_storedHeight = i_height;
  return 0;
}

int BDS_IcsWithStoredBlack(int (*i_use)(unsigned char*, uint32_t, uint32_t, void*),
                           void* i_context) {
  // The lock is held for the whole callback and is not recursive: i_use must not load, release or
  // ask for the stored image again, nor keep the pointer after it returns.
  std::lock_guard<std::mutex> l_lock(g_m_storedBlack);
  return i_use(g_p_storedBlack, g_u_storedWidth, g_u_storedHeight, i_context);
}

void BDS_IcsReleaseStoredBlack(void) {
  std::lock_guard<std::mutex> l_lock(g_m_storedBlack);
  BDS_ReleaseLocked();
}
