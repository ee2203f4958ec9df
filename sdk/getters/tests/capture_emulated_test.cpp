// Captures through the whole stack on the emulated scanner: Cablet's reception, Halcore's
// extraction and getters, Orisca's normalisation and presence detection. The images are
// written as PGM files into the test's folder for a person to look at.
#include <gtest/gtest.h>

#include <mutex>
#include <stdio.h>

#include "BDS_Halcore.h"
#include "BDS_ImageFile.h"
#include "BDS_ManufacturingContainer.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "halcore_test_support.h"
#include "test_env.h"

namespace {
// Frames must not come faster than the stack processes them, or some are dropped and the
// stillness count starts again; sanitizer builds process a frame many times slower.
const double g_d_framesPerSecond = dravik_test::g_b_instrumented ? 2 : 8;

// One frame as the live callback saw it.
struct LiveFrame {
  uint32_t m_number;
  int m_state;
  uint32_t m_width, m_height, m_flags;
  double m_mean;
};

std::mutex g_s_liveMutex;
std::vector<LiveFrame> g_s_liveFrames;

int recordLive(int, BDS_Image* i_image, BDS_LiveProcessInfo* i_info, unsigned char*, void*) {
  std::lock_guard<std::mutex> l_lock(g_s_liveMutex);
  g_s_liveFrames.push_back({i_image->m_imageNumber, i_info ? i_info->m_bytes[0] : -1,
                            i_image->m_width, i_image->m_height, i_image->m_processingFlags, 0.0});
  uint64_t l_sum = 0;
  const uint64_t l_size = static_cast<uint64_t>(i_image->m_width) * i_image->m_height;
  for (uint64_t i = 0; i < l_size; i++) l_sum += i_image->m_imageData[i];
  g_s_liveFrames.back().m_mean = l_size ? static_cast<double>(l_sum) / l_size : 0;
  return 0;
}

std::vector<LiveFrame> liveFrames() {
  std::lock_guard<std::mutex> l_lock(g_s_liveMutex);
  return g_s_liveFrames;
}

void writePgm(const BDS_Image& i_image, const char* i_name) {
  std::string l_path = dravik_test::processDir() + "/" + i_name;
  FILE* l_file = fopen(l_path.c_str(), "wb");
  ASSERT_NE(l_file, nullptr) << l_path;
  fprintf(l_file, "P5\n%u %u\n255\n", i_image.m_width, i_image.m_height);
  fwrite(i_image.m_imageData, 1, static_cast<size_t>(i_image.m_width) * i_image.m_height, l_file);
  fclose(l_file);
}

// Mean grey of the square of half-side i_half around (i_x, i_y).
double meanAround(const BDS_Image& i_image, int i_x, int i_y, int i_half) {
  double l_sum = 0;
  int l_count = 0;
  for (int y = i_y - i_half; y <= i_y + i_half; y++)
    for (int x = i_x - i_half; x <= i_x + i_half; x++) {
      if (x < 0 || y < 0 || x >= static_cast<int>(i_image.m_width) ||
          y >= static_cast<int>(i_image.m_height))
        continue;
      l_sum += i_image.m_imageData[static_cast<size_t>(y) * i_image.m_width + x];
      l_count++;
    }
  return l_count ? l_sum / l_count : -1;
}

// The fingers are dark where the scenario put them, the glass between them bright.
void expectFingersAt(const BDS_Image& i_image,
                     const std::vector<dravik_emulator::Finger>& i_fingers) {
  for (size_t i = 0; i < i_fingers.size(); i++) {
    const int l_x = static_cast<int>(i_fingers[i].m_x);
    const int l_y = static_cast<int>(i_fingers[i].m_y);
    EXPECT_LT(meanAround(i_image, l_x, l_y, 40), 170) << "finger " << i;
    EXPECT_GT(meanAround(i_image, l_x + 200, l_y, 10), 200) << "right of finger " << i;
    EXPECT_GT(meanAround(i_image, l_x, l_y - 330, 10), 200) << "above finger " << i;
  }
}

class EmulatedCapture : public dravik_test::EmulatedScannerTest {
 protected:
  EmulatedCapture() : EmulatedScannerTest({SI_SLAP, g_d_framesPerSecond}) {}
  void SetUp() override {
    EmulatedScannerTest::SetUp();
    {
      std::lock_guard<std::mutex> l_lock(g_s_liveMutex);
      g_s_liveFrames.clear();
    }
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &m_handle, nullptr), RC_OK);
    ASSERT_EQ(BDS_DefineLiveProcess(m_handle, recordLive), RC_OK);
    m_outputWidth = BDS_GetProcessData(0)->m_setup.m_outputArea[0][2];
    m_outputHeight = BDS_GetProcessData(0)->m_setup.m_outputArea[0][3];
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(m_handle);
    EmulatedScannerTest::TearDown();
    EXPECT_TRUE(halcore_test::imageBuffersBalanced());
  }
  int m_handle = -1;
  uint32_t m_outputWidth = 0;
  uint32_t m_outputHeight = 0;
};

TEST_F(EmulatedCapture, FourFingersAreCapturedOnceTheyAreStill) {
  ASSERT_EQ(BDS_SetParametersForDetectionMode(m_handle, 1, 4), RC_OK);
  halcore_test::DetectedCapture l_capture;
  ASSERT_TRUE(halcore_test::startDetectedCapture(m_handle, 30000, &l_capture));
  BDS_Image& l_image = l_capture.m_image;
  const BDS_PresenceDetectionResult& l_result = l_capture.m_result;
  const int& l_fingers = l_capture.m_fingers;
  // Empty glass, the hand arriving, then held still.
  const uint32_t l_emptyFrames = 3;
  const uint32_t l_arrivingFrames = 2;
  const uint32_t l_base = m_scanner->lastFrameNumber();
  m_scanner->setTimeline(dravik_emulator::fingerTimeline(4, l_emptyFrames, l_arrivingFrames, 60));
  ASSERT_EQ(l_capture.m_code.get(), RC_OK);
  const uint32_t l_firstStill = l_base + l_emptyFrames + l_arrivingFrames + 1;
  // Captured on the fourth still frame Halcore processed (frame numbers count from the
  // emulator's last frame when the timeline was set; one frame either way for the frame the
  // change fell on).
  std::vector<uint32_t> l_still;
  for (const LiveFrame& l_frame : liveFrames())
    if (l_frame.m_number >= l_firstStill && l_frame.m_number <= l_image.m_imageNumber)
      l_still.push_back(l_frame.m_number);
  EXPECT_GE(l_still.size(), 3u);
  EXPECT_LE(l_still.size(), 5u);
  for (size_t i = 1; i < l_still.size(); i++) EXPECT_EQ(l_still[i], l_still[i - 1] + 1);
  EXPECT_EQ(l_fingers, 4);
  EXPECT_EQ(l_result.m_state, 0);
  ASSERT_NE(l_image.m_imageData, nullptr);
  EXPECT_EQ(l_image.m_width, m_outputWidth);
  EXPECT_EQ(l_image.m_height, m_outputHeight);
  EXPECT_EQ(BDS_VerifyImage(&l_image), RC_OK);
  EXPECT_EQ(l_image.m_processingFlags & BDS_PF_DETECTED, BDS_PF_DETECTED);
  writePgm(l_image, "detected_four_fingers.pgm");
  expectFingersAt(l_image, dravik_emulator::standardFingers(4));
  BDS_FreeMemoryOfImage(&l_image);
}

TEST_F(EmulatedCapture, DirectImageAndLiveStream) {
  m_scanner->setTimeline(dravik_emulator::fingerTimeline(4, 0, 0, 1000));
  ASSERT_EQ(BDS_SetParametersForLiveMode(m_handle, 4), RC_OK);
  // Frames already on their way show the empty glass: the stream first shows the hand.
  auto l_handShown = [] {
    std::vector<LiveFrame> l_frames = liveFrames();
    return !l_frames.empty() && l_frames.back().m_mean < 250;
  };
  ASSERT_TRUE(dravik_test::eventually(l_handShown, 10000));
  for (const LiveFrame& l_frame : liveFrames()) {
    EXPECT_EQ(l_frame.m_width, m_outputWidth / 4);
    EXPECT_EQ(l_frame.m_height, m_outputHeight / 4);
    EXPECT_EQ(l_frame.m_flags, BDS_PF_LIVE | BDS_PF_NORMALIZED);
    EXPECT_EQ(l_frame.m_state, 0);  // not a detection
  }
  BDS_Image l_image = {};
  ASSERT_EQ(BDS_GetDirectImage(m_handle, 10000, &l_image), RC_OK);
  EXPECT_EQ(l_image.m_width, m_outputWidth);
  EXPECT_EQ(l_image.m_height, m_outputHeight);
  EXPECT_EQ(l_image.m_processingFlags, BDS_PF_DIRECT | BDS_PF_NORMALIZED);
  EXPECT_EQ(BDS_VerifyImage(&l_image), RC_OK);
  writePgm(l_image, "direct_four_fingers.pgm");
  expectFingersAt(l_image, dravik_emulator::standardFingers(4));
  BDS_FreeMemoryOfImage(&l_image);
  // The stream goes on after the capture.
  const size_t l_before = liveFrames().size();
  EXPECT_TRUE(dravik_test::eventually([&] { return liveFrames().size() > l_before; }, 5000));
}

TEST_F(EmulatedCapture, OneAndTwoFingerHandsAreCaptured) {
  for (int l_count : {1, 2}) {
    SCOPED_TRACE(l_count);
    ASSERT_EQ(BDS_SetParametersForDetectionMode(m_handle, 1, l_count), RC_OK);
    halcore_test::DetectedCapture l_capture;
    ASSERT_TRUE(halcore_test::startDetectedCapture(m_handle, 15000, &l_capture));
    BDS_Image& l_image = l_capture.m_image;
    m_scanner->setTimeline(dravik_emulator::fingerTimeline(l_count, 1, 1, 200));
    EXPECT_EQ(l_capture.m_code.get(), RC_OK);
    EXPECT_EQ(l_capture.m_fingers, l_count);
    if (l_image.m_imageData) expectFingersAt(l_image, dravik_emulator::standardFingers(l_count));
    BDS_FreeMemoryOfImage(&l_image);
    m_scanner->setTimeline({});
  }
}
}  // namespace
