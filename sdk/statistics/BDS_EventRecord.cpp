/*
 * Builds a fixed-size event record out of a device's stream counters and the library's image
 * counters. The record is zeroed first, then the device words are copied if the handle names a
 * device, and the header and image words are written last.
 */
#include <string.h>

#include "BDS_SDKStatistics.h"

#include "BDS_Devices.h"
#include "BDS_ImageCounters.h"
#include "tessel.h"

namespace {
// Marks a minimum that no chunk has set yet; the record shows it as 0.
const uint32_t g_u_minChunkUnset = 0xFFFFFFFFu;

// Word positions in the record. The image words follow the statistics counters, so they move if
// the number of counters changes.
enum BDS_RecordWord {
  BDS_WORD_MAGIC = 0,
  BDS_WORD_TYPE = 1,
  BDS_WORD_TICK = 2,
  BDS_WORD_RX_SYNC_FRAMES = 3,
  BDS_WORD_FIFO_SLOTS = 13,
  BDS_WORD_STATISTICS = 14,
  BDS_WORD_IMAGES_ALLOCATED = BDS_WORD_STATISTICS + BDS_STATISTICS_COUNTERS,
};

void BDS_CopyDeviceCounters(const BDS_ProcessData& i_data, uint32_t* o_words) {
  const BDS_RxParser& l_rx = i_data.m_rx;
  uint32_t l_minChunk = l_rx.m_rxMinChunk;
  // The order here is the record's layout, from word 3 to word 13.
  const uint32_t l_values[] = {l_rx.m_rxSyncFrames,
                               l_rx.m_rxLostFrames,
                               l_rx.m_rxBytes,
                               l_rx.m_rxFrameBytes,
                               l_rx.m_rxChunks,
                               l_minChunk == g_u_minChunkUnset ? 0 : l_minChunk,
                               l_rx.m_rxMaxChunk,
                               i_data.m_fifo.m_fifoCount,
                               i_data.m_fifo.m_fifoOverruns,
                               i_data.m_fifo.m_fifoPurged,
                               FIFO_SLOTS};
  // 14 - 3 = 11 values; one more would run into the statistics words.
  static_assert(
      sizeof(l_values) / sizeof(l_values[0]) == BDS_WORD_STATISTICS - BDS_WORD_RX_SYNC_FRAMES,
      "device words 3 to 13");
  memcpy(o_words + BDS_WORD_RX_SYNC_FRAMES, l_values, sizeof(l_values));
  for (int i = 0; i < BDS_STATISTICS_COUNTERS; i++)
    o_words[BDS_WORD_STATISTICS + i] = i_data.m_statistics[i];
}
}  // namespace

// That is 68 words of four bytes.
static_assert(sizeof(BDS_EventRecord) == 272, "the event record is 272 bytes");

void BDS_BuildEventRecord(int i_type, int i_handle, BDS_EventRecord* o_record) {
  memset(o_record, 0, sizeof(*o_record));
  uint32_t* l_words = o_record->m_words;
  // For handle -1 the device words keep the zeros from the memset.
  if (i_handle >= 0 && i_handle < BDS_MAX_DEVICES)
    BDS_CopyDeviceCounters(*BDS_GetProcessData(i_handle), l_words);
  l_words[BDS_WORD_MAGIC] = BDS_IMAGE_MAGIC;
  l_words[BDS_WORD_TYPE] = static_cast<uint32_t>(i_type);
  // Only the low 32 bits are kept, so this word wraps.
  l_words[BDS_WORD_TICK] = static_cast<uint32_t>(GetTickCount64());
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  l_words[BDS_WORD_IMAGES_ALLOCATED] = l_counters.m_allocated;
  l_words[BDS_WORD_IMAGES_ALLOCATED + 1] = l_counters.m_released;
  l_words[BDS_WORD_IMAGES_ALLOCATED + 2] = l_counters.m_failed;
}
