// Event records at their offsets, the statistics service and the event log file.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

#include "BDS_Binding.h"
#include "BDS_ImageCounters.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKStatistics.h"
#include "halcore_test_support.h"

namespace {
// Byte offset of each device counter in the record, and the value the test gives it.
struct Field {
  // Offsets are in bytes from the start of the record, while the fixture tests read m_words, one
  // word per 4 bytes: offset 28 is word 7 and offset 56 is word 14.
  size_t m_offset;
  uint32_t m_value;
};

// Gives every device counter of device i_handle a distinct value; returns where each goes.
std::vector<Field> fillCounters(int i_handle) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_RxParser& l_rx = l_data.m_rx;
  std::vector<Field> l_fields;
  // Values from 1001 up cannot equal the two small words set apart below, 3 at offset 40 and 5 at
  // offset 52. As no two counters share a value, a swapped pair shows up as two mismatches.
  uint32_t l_next = 1001;
  const auto l_set = [&](std::atomic<uint32_t>& o_counter, size_t i_offset) {
    o_counter = l_next;
    l_fields.push_back({i_offset, l_next++});
  };
  l_set(l_rx.m_rxSyncFrames, 12);
  l_set(l_rx.m_rxLostFrames, 16);
  l_set(l_rx.m_rxBytes, 20);
  l_set(l_rx.m_rxFrameBytes, 24);
  l_set(l_rx.m_rxChunks, 28);
  l_set(l_rx.m_rxMinChunk, 32);
  l_set(l_rx.m_rxMaxChunk, 36);
  l_data.m_fifo.m_fifoCount = 3;
  l_fields.push_back({40, 3});
  l_set(l_data.m_fifo.m_fifoOverruns, 44);
  l_set(l_data.m_fifo.m_fifoPurged, 48);
  // No counter is set for offset 52: a record about a device is expected to hold 5 there whatever
  // its counters are.
  l_fields.push_back({52, 5});
  // The statistics follow as an array from offset 56: index 22 lands at 56 + 88 = 144, which is
  // word 36. The array has to end by 148, where the image counts begin.
  for (int i = 0; i < BDS_STATISTICS_COUNTERS; i++) l_set(l_data.m_statistics[i], 56 + 4 * i);
  return l_fields;
}

uint32_t at(const BDS_EventRecord& i_record, size_t i_offset) {
  uint32_t l_word;
  // The word is read from the raw bytes instead of through a member, so the check covers the
  // layout itself. The copy also avoids reading through a pointer of another type.
  memcpy(&l_word, reinterpret_cast<const unsigned char*>(&i_record) + i_offset, 4);
  return l_word;
}

// Builds records directly, without the service or the log, and compares them word by word with the
// counters set beforehand.
TEST(EventRecord, EveryCounterSitsAtItsOffset) {
  const std::vector<Field> l_fields = fillCounters(2);
  BDS_imageRelease(BDS_imageAllocate(16));
  BDS_imageRelease(BDS_imageAllocate(16));
  // With this hook each image allocation gets no memory, which makes the single refusal expected
  // at offset 156. The hook has to come out again before other code needs an image.
  BDS_imageSetAllocatorHook([](size_t) -> void* { return nullptr; });
  EXPECT_EQ(BDS_imageAllocate(16), nullptr);  // refused
  BDS_imageSetAllocatorHook(nullptr);
  BDS_ImageCounters l_counters;
  // The counts are taken after the last allocation and before the record is built, so both
  // describe the same moment.
  BDS_imageGetCounters(&l_counters);
  BDS_EventRecord l_record;
  // The filler shows up words the builder leaves alone: an unwritten one would read 0xEEEEEEEE and
  // fail even where 0 is expected.
  memset(&l_record, 0xEE, sizeof(l_record));
  BDS_BuildEventRecord(BDS_EVENT_EXTRACTION_PASS, 2, &l_record);
  EXPECT_EQ(at(l_record, 0), 0xBEEFBABEu);
  EXPECT_EQ(at(l_record, 4), 2u);
  for (const Field& l_field : l_fields)
    EXPECT_EQ(at(l_record, l_field.m_offset), l_field.m_value) << l_field.m_offset;
  EXPECT_EQ(at(l_record, 148), l_counters.m_allocated);
  EXPECT_EQ(at(l_record, 152), l_counters.m_released);
  EXPECT_EQ(at(l_record, 156), 1u);
  for (size_t l_offset = 160; l_offset < 272; l_offset += 4)
    EXPECT_EQ(at(l_record, l_offset), 0u) << l_offset;

  // About no device: the device words stay 0.
  BDS_BuildEventRecord(BDS_EVENT_STATISTICS_REQUEST, -1, &l_record);
  // The same record is reused and still holds the values of device 2, so this fails if the builder
  // skips the device words instead of zeroing them. It includes the 5 at offset 52; the image
  // counts stay, as they belong to no device.
  for (const Field& l_field : l_fields)
    EXPECT_EQ(at(l_record, l_field.m_offset), 0u) << l_field.m_offset;
  EXPECT_EQ(at(l_record, 148), l_counters.m_allocated);

  // The minimum starts at the largest value so that a first chunk of whatever size lowers it. The
  // record must show 0 instead of that start value.
  BDS_GetProcessData(2)->m_rx.m_rxMinChunk = 0xFFFFFFFFu;  // no chunk yet
  BDS_BuildEventRecord(BDS_EVENT_RAW_DATA_CHUNK, 2, &l_record);
  EXPECT_EQ(at(l_record, 32), 0u);
}

class Statistics : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
    g_i_reservedServices = 1;
    // The running test's name is part of the path, so tests of this fixture do not read or append
    // to each other's log.
    m_path = std::string(getenv("TMPDIR")) + "/" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    // The flag is set again because a test that opened the device may have left it changed, and it
    // goes back to 0 only after the log parameters are reset.
    g_i_reservedServices = 1;
    BDS_DefineLogParameters("", 0);
    g_i_reservedServices = 0;
  }
  // Returns the whole log as records, in file order. The wait comes first because records reach
  // the file after the call that made them. A file that does not exist reads as zero bytes and
  // gives an empty list.
  std::vector<BDS_EventRecord> logged() {
    EXPECT_TRUE(BDS_WaitEventLogWritten(3000));
    std::ifstream l_file(m_path, std::ios::binary);
    std::string l_bytes((std::istreambuf_iterator<char>(l_file)), std::istreambuf_iterator<char>());
    // A remainder would mean a record was written only in part; the division below would silently
    // drop it.
    EXPECT_EQ(l_bytes.size() % sizeof(BDS_EventRecord), 0u);
    std::vector<BDS_EventRecord> l_records(l_bytes.size() / sizeof(BDS_EventRecord));
    memcpy(l_records.data(), l_bytes.data(), l_records.size() * sizeof(BDS_EventRecord));
    return l_records;
  }
  std::string m_path;
};

TEST_F(Statistics, CurrentStatisticsAboutNoDeviceOrAnOpenOne) {
  BDS_EventRecord l_record;
  ASSERT_EQ(BDS_GetCurrentStatistics(-1, &l_record), RC_OK);
  EXPECT_EQ(l_record.m_words[0], 0xBEEFBABEu);
  EXPECT_EQ(l_record.m_words[1], 1u);
  // Words 3 to 36 are offsets 12 to 144, the range of the device counters.
  for (int i = 3; i <= 36; i++) EXPECT_EQ(l_record.m_words[i], 0u) << i;

  // Handle -1 asks for a record about no device, but other negative handles are errors, and so is
  // a valid number whose device is not open.
  EXPECT_EQ(BDS_GetCurrentStatistics(0, &l_record), RC_INVALID_DEVICE_HANDLE);  // closed
  EXPECT_EQ(BDS_GetCurrentStatistics(-2, &l_record), RC_INVALID_DEVICE_HANDLE);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  g_i_reservedServices = 1;  // the open found no Forgeon
  BDS_GetProcessData(0)->m_statistics[BDS_STAT_MS_SIGNATURE] = 4242;
  ASSERT_EQ(BDS_GetCurrentStatistics(0, &l_record), RC_OK);
  EXPECT_EQ(l_record.m_words[1], 1u);
  EXPECT_EQ(l_record.m_words[13], 5u);
  EXPECT_EQ(l_record.m_words[36], 4242u);
  // A pending error of the session is returned by the call in place of RC_OK, even though the
  // device is open.
  BDS_GetDeviceSession(0)->m_pendingError = IE_MEMORY_ERROR_11;
  EXPECT_EQ(BDS_GetCurrentStatistics(0, &l_record), IE_MEMORY_ERROR_11);
}

TEST_F(Statistics, LoggedRecordsAreAppendedInTheOrderMade) {
  ASSERT_EQ(BDS_DefineLogParameters(m_path.c_str(), BDS_EVENT_EXTRACTION_PASS), RC_OK);
  const int l_passes = 300;  // beyond the ring, so its reuse must not reorder or lose records
  for (int i = 0; i < l_passes; i++) {
    // The pass number goes into the first statistic, word 14, before the record is made. Each
    // record thus carries its own position, and a lost or swapped one breaks the comparison below.
    BDS_GetProcessData(1)->m_statistics[0] = static_cast<uint32_t>(i);
    BDS_RecordEvent(BDS_EVENT_EXTRACTION_PASS, 1);
    BDS_RecordEvent(BDS_EVENT_RAW_DATA_CHUNK, 1);  // not in the mask
  }
  // Of the 600 records made, only the 300 whose type is in the mask may reach the file.
  std::vector<BDS_EventRecord> l_records = logged();
  ASSERT_EQ(l_records.size(), static_cast<size_t>(l_passes));
  for (int i = 0; i < l_passes; i++) {
    EXPECT_EQ(l_records[i].m_words[1], 2u);
    EXPECT_EQ(l_records[i].m_words[14], static_cast<uint32_t>(i));
  }
  EXPECT_EQ(BDS_DroppedEventRecords(), 0u);
  BDS_EventRecord l_last;
  BDS_LastEventRecord(&l_last);
  EXPECT_EQ(l_last.m_words[1], 4u);  // the ring keeps unlogged records too

  // Mask 0 stops the log; a path of 1024 characters is ignored while its mask is taken.
  ASSERT_EQ(BDS_DefineLogParameters(m_path.c_str(), 0), RC_OK);
  BDS_RecordEvent(BDS_EVENT_EXTRACTION_PASS, 1);
  // The file keeps its 300 records: stopping the log neither truncates it nor adds to it.
  EXPECT_EQ(logged().size(), static_cast<size_t>(l_passes));
  const std::string l_tooLong(1024, 'x');
  ASSERT_EQ(BDS_DefineLogParameters(l_tooLong.c_str(), BDS_EVENT_RAW_DATA_CHUNK), RC_OK);
  BDS_RecordEvent(BDS_EVENT_RAW_DATA_CHUNK, 1);
  // A null path, like the overlong one, leaves the earlier path in force while the mask is taken.
  // Both records therefore go to the first file, giving 300 + 2.
  ASSERT_EQ(BDS_DefineLogParameters(nullptr, BDS_EVENT_RAW_DATA_CHUNK), RC_OK);
  BDS_RecordEvent(BDS_EVENT_RAW_DATA_CHUNK, 1);
  l_records = logged();
  ASSERT_EQ(l_records.size(), static_cast<size_t>(l_passes + 2));
  EXPECT_EQ(l_records.back().m_words[1], 4u);
}

// Threads that record at once, round the ring many times, while another reads the last record:
// every record read is one whole record (TSan sees a shared slot written by two).
TEST_F(Statistics, RecordsMadeAtOnceNeverShareASlot) {
  std::atomic<bool> l_done{false};
  std::vector<std::thread> l_writers;
  for (int l_type : {BDS_EVENT_EXTRACTION_PASS, BDS_EVENT_RAW_DATA_CHUNK})
    l_writers.emplace_back([l_type] {
      // Two writers at 20 rings each make 40 rings of records, so slots are reused while the
      // reader is copying.
      for (int i = 0; i < 20 * BDS_EVENT_RING_SIZE; i++) BDS_RecordEvent(l_type, -1);
    });
  std::thread l_reader([&] {
    while (!l_done) {
      BDS_EventRecord l_last;
      BDS_LastEventRecord(&l_last);
      if (l_last.m_words[0] == 0) continue;  // nothing recorded yet
      EXPECT_EQ(l_last.m_words[0], BDS_IMAGE_MAGIC);
      EXPECT_TRUE(l_last.m_words[1] == BDS_EVENT_EXTRACTION_PASS ||
                  l_last.m_words[1] == BDS_EVENT_RAW_DATA_CHUNK);
    }
  });
  for (std::thread& l_writer : l_writers) l_writer.join();
  // The reader is told to stop only after the writers have ended, so it keeps reading for as long
  // as slots are being overwritten.
  l_done = true;
  l_reader.join();
}

TEST_F(Statistics, NothingIsWrittenWithoutAPath) {
  // The mask lets the type through, so the missing path alone must keep the file from being
  // created.
  ASSERT_EQ(BDS_DefineLogParameters(nullptr, 0xFF), RC_OK);
  BDS_RecordEvent(BDS_EVENT_EXTRACTION_PASS, -1);
  EXPECT_TRUE(BDS_WaitEventLogWritten(3000));
  EXPECT_FALSE(std::ifstream(m_path).good());
}

TEST_F(Statistics, StreamMakesRecordsPerChunkAndPerExtractionPass) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  g_i_reservedServices = 1;
  // Logging starts after the open, so records made during the open are not counted. The close
  // comes before mask 0, so what the stream records up to its end is still logged.
  ASSERT_EQ(
      BDS_DefineLogParameters(m_path.c_str(), BDS_EVENT_RAW_DATA_CHUNK | BDS_EVENT_EXTRACTION_PASS),
      RC_OK);
  ASSERT_TRUE(halcore_test::feedFrames(32, 24, 3));
  ASSERT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  ASSERT_EQ(BDS_DefineLogParameters(m_path.c_str(), 0), RC_OK);
  int l_chunks = 0, l_passes = 0;
  uint32_t l_lastChunks = 0;
  for (const BDS_EventRecord& l_record : logged()) {
    if (l_record.m_words[1] == 4) {
      l_chunks++;
      // Starting from 0, this also requires the first chunk record to show at least 1: the chunk
      // is counted before its record is made.
      EXPECT_GT(l_record.m_words[7], l_lastChunks);  // m_rxChunks grows record by record
      l_lastChunks = l_record.m_words[7];
    }
    if (l_record.m_words[1] == 2) l_passes++;
  }
  EXPECT_EQ(l_chunks, 3);
  // Chunks are counted exactly, but the test leaves open how many passes the frames are handled
  // in.
  EXPECT_GE(l_passes, 1);
}
}  // namespace
