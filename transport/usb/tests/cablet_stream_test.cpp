// The reception thread on the emulated scanner: order, isochronous packets, purge, stop, and
// the broken-device path.
#include "cablet_fixture.h"

#include <set>

#include "BDS_ReturnCodes.h"
#include "test_wait.h"

namespace cablet_test {
namespace {

const uint16_t kWidth = 200;
// 15016 bytes a frame: three isochronous transfers of two 3072-byte packets, a count prime to
// the eight transfers, so every buffer is seen full.
const uint16_t kHeight = 75;

// Small frames: area 1 of container 3 shrunk to kWidth x kHeight.
std::shared_ptr<dravik_emulator::Scanner> smallFrames(
    std::shared_ptr<dravik_emulator::Scanner> i_s) {
  std::vector<unsigned char> l_c3 = i_s->container(3);
  l_c3[8] = kWidth & 0xFF;
  l_c3[9] = kWidth >> 8;
  l_c3[10] = kHeight & 0xFF;
  l_c3[11] = kHeight >> 8;
  i_s->setContainer(3, l_c3);
  return i_s;
}

void exchange(std::initializer_list<unsigned char> i_frame) {
  const std::vector<unsigned char> l_frame(i_frame);
  unsigned char l_answer[64];
  ASSERT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_frame.data(), l_answer), 0);
}

std::vector<unsigned char> allBytes() {
  std::lock_guard<std::mutex> l_lock(capture().m_lock);
  std::vector<unsigned char> l_all;
  for (const auto& l_block : capture().m_blocks)
    l_all.insert(l_all.end(), l_block.begin(), l_block.end());
  return l_all;
}

// Frame numbers of the complete frames of a stream that starts with a sync pattern.
std::vector<uint32_t> frameNumbers(const std::vector<unsigned char>& i_stream) {
  std::vector<uint32_t> l_numbers;
  size_t l_at = 0;
  const size_t l_frame = 16 + (size_t)kWidth * kHeight;
  while (l_at + l_frame <= i_stream.size()) {
    for (int l_i = 0; l_i < 8; ++l_i)
      if (i_stream[l_at + l_i] != (l_i % 2 == 0 ? 0xFF : 0x00)) return l_numbers;
    const unsigned char* l_h = i_stream.data() + l_at + 8;
    if ((l_h[0] | (l_h[1] << 8)) != kWidth || (l_h[2] | (l_h[3] << 8)) != kHeight) return l_numbers;
    l_numbers.push_back((uint32_t)l_h[4] | ((uint32_t)l_h[5] << 8) | ((uint32_t)l_h[6] << 16) |
                        ((uint32_t)l_h[7] << 24));
    l_at += l_frame;
  }
  return l_numbers;
}

void expectConsecutive(const std::vector<uint32_t>& i_numbers, size_t i_atLeast) {
  ASSERT_GE(i_numbers.size(), i_atLeast);
  for (size_t l_i = 1; l_i < i_numbers.size(); ++l_i)
    ASSERT_EQ(i_numbers[l_i], i_numbers[l_i - 1] + 1);
}

const size_t kFrameBytes = 16 + (size_t)kWidth * kHeight;

TEST_F(CabletTest, BulkBlocksArriveInStreamOrder) {
  auto l_scanner = smallFrames(plug(fastConfig()));
  l_scanner->stallStreamTransfers(3);  // failed transfers deliver nothing and are queued again
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  exchange({0x30, 0x00});
  ASSERT_TRUE(waitFor([] { return capture().m_bytes >= 12 * kFrameBytes; }));
  exchange({0x31, 0x00});
  ASSERT_EQ(BDS_Stop_Acquisition(0), 0);
  {
    std::lock_guard<std::mutex> l_lock(capture().m_lock);
    for (const auto& l_block : capture().m_blocks)
      ASSERT_LE(l_block.size(), (size_t)CYPRESS_BULK_TRANSFER_SIZE);
  }
  expectConsecutive(frameNumbers(allBytes()), 12);
  EXPECT_EQ(m_session.m_pendingError.load(), 0);
}

TEST_F(CabletTest, SessionWithoutPurgeEventIsNeverPurged) {
  smallFrames(plug(fastConfig()));
  initSession();
  m_session.m_purgeReceptionEvent = nullptr;  // a poll that fails is not a purge request
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  exchange({0x30, 0x00});
  ASSERT_TRUE(waitFor([] { return capture().m_bytes >= 12 * kFrameBytes; }));
  exchange({0x31, 0x00});
  ASSERT_EQ(BDS_Stop_Acquisition(0), 0);
  expectConsecutive(frameNumbers(allBytes()), 12);
}

TEST_F(CabletTest, IsochronousPacketsAreHandedOverAtTheirOffsets) {
  dravik_emulator::ScannerConfig l_config = fastConfig();
  l_config.m_serial = "293583634-7";
  auto l_scanner = smallFrames(plug(l_config));
  l_scanner->setIsoPacketMask((1u << 0) | (1u << 5));
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  ASSERT_EQ(g_cypressSlots[0].m_usbMode, CYPRESS_MODE_ISO);
  exchange({0x30, 0x00});
  ASSERT_TRUE(waitFor([] { return capture().m_bytes >= 40 * kFrameBytes; }));
  exchange({0x31, 0x00});
  ASSERT_EQ(BDS_Stop_Acquisition(0), 0);
  std::set<const unsigned char*> l_places;
  {
    std::lock_guard<std::mutex> l_lock(capture().m_lock);
    l_places.insert(capture().m_pointers.begin(), capture().m_pointers.end());
    for (const auto& l_block : capture().m_blocks) ASSERT_LE(l_block.size(), 3072u);
  }
  // Eight buffers, each read at packet 0 and packet 5 (offset 5 x 3072) only.
  EXPECT_EQ(l_places.size(), 16u);
  for (const unsigned char* l_place : l_places)
    EXPECT_TRUE(l_places.count(l_place + 15360) || l_places.count(l_place - 15360));
  expectConsecutive(frameNumbers(allBytes()), 6);
}

TEST_F(CabletTest, PurgeRequeuesTheTransfersAndResetsTheEvent) {
  dravik_emulator::ScannerConfig l_config = fastConfig();
  l_config.m_framesPerSecond = 200.0;
  auto l_scanner = smallFrames(plug(l_config));
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  exchange({0x30, 0x00});
  ASSERT_TRUE(waitFor([] { return capture().m_bytes >= 2 * kFrameBytes; }));
  for (int l_round = 0; l_round < 3; ++l_round) {
    ASSERT_EQ(SetEvent(m_purge), 1);
    EXPECT_TRUE(dravik_test::eventually([&] {
      return WaitForSingleObject(m_purge, 0) == WAIT_TIMEOUT;
    })) << "reset by the thread";
    const size_t l_before = capturedBytes();
    EXPECT_TRUE(waitFor([&] { return capture().m_bytes >= l_before + 2 * kFrameBytes; }))
        << "the stream goes on after purge " << l_round;
  }
  EXPECT_EQ(capture().m_brokenCalls, 0);
  EXPECT_EQ(m_session.m_pendingError.load(), 0);
}

TEST_F(CabletTest, StopDuringASilentStreamEndsWithinTwoSeconds) {
  BDS_Cablet_SetTimeScale(1.0);  // the real waits: one transfer wait and one abort wait at most
  auto l_scanner = plug(fastConfig());
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  // The stop comes while the thread waits on its queued transfers.
  ASSERT_TRUE(dravik_test::eventually(
      [&] { return l_scanner->queuedStreamTransfers() == CYPRESS_TRANSFERS; }));
  const auto l_start = std::chrono::steady_clock::now();
  ASSERT_EQ(BDS_Stop_Acquisition(0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - l_start, std::chrono::milliseconds(2200));
  EXPECT_FALSE(g_cypressSlots[0].m_receptionThread.joinable());
  EXPECT_EQ(m_session.m_pendingError.load(), 0) << "a quiet stream is no failure";
  EXPECT_EQ(capture().m_brokenCalls, 0);
  EXPECT_EQ(BDS_Start_Acquisiton(&m_session), 0) << "a new thread after the stop";
  EXPECT_TRUE(g_cypressSlots[0].m_receptionThread.joinable());
}

TEST_F(CabletTest, TransferThatNeverComesBackAfterAbortReportsTheDeviceBrokenOnce) {
  auto l_scanner = smallFrames(plug(fastConfig()));
  l_scanner->hangStreamTransfers(1000);
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  exchange({0x30, 0x00});
  ASSERT_TRUE(waitFor([] { return capture().m_brokenCalls > 0; }));
  // Time for a wrong second report to show: a load can only hide that fault, not invent it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(capture().m_brokenCalls, 1);
  EXPECT_EQ(capture().m_brokenHandle, 0);
  EXPECT_EQ(m_session.m_pendingError.load(), IE_USB_READ_TIMEOUT);
  EXPECT_EQ(BDS_Start_Acquisiton(&m_session), 0);
  EXPECT_EQ(capture().m_brokenCalls, 1) << "no second thread before the stop joins the first";
  EXPECT_EQ(BDS_CloseBiometricDeviceSession(0), 0);  // the hung transfers are freed with the device
}

TEST_F(CabletTest, UnplugWhileStreamingEndsInTheBrokenDevicePath) {
  auto l_scanner = smallFrames(plug(fastConfig()));
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  exchange({0x30, 0x00});
  ASSERT_TRUE(waitFor([] { return capture().m_bytes > 0; }));
  l_scanner->unplug();
  ASSERT_TRUE(waitFor([] { return capture().m_brokenCalls > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // for a wrong second report
  EXPECT_EQ(capture().m_brokenCalls, 1);
  EXPECT_EQ(m_session.m_pendingError.load(), IE_USB_READ_TIMEOUT);
}

}  // namespace
}  // namespace cablet_test
