// Presence-detection entry points of a session.
#include <gtest/gtest.h>

#include "BDS_IcsSessionData.h"
#include "DTPR.h"
#include "GlobalUniformity.h"
#include "orisca_test_support.h"

using orisca_test::Picture;
using orisca_test::Session;

namespace {
class Presence : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_session.open(true), 0);
    GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
    GlobalUniformity_Free();
    Picture l_white(64, 48, 230);
    Picture l_black(64, 48, 10);
    ASSERT_EQ(GlobalUniformity_Compute(l_white.m_pixels.data(), l_black.m_pixels.data(), 64, 48,
                                       GU_OUTPUT_NONE),
              0);
  }
  Session m_session;
};

TEST_F(Presence, DetectionTypeIsChecked) {
  EXPECT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 0, 4, 0, 0, 0), -32003);
  EXPECT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
  // Opening again replaces the running detection (ASan sees the old context freed).
  EXPECT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
}

// A refused open still ends the detection that was running: the close finds none.
TEST_F(Presence, RefusedOpenLeavesNoDetection) {
  ASSERT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
  EXPECT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 0, 4, 0, 0, 0), -32003);
  EXPECT_EQ(BDS_IcsData(&m_session.m_record)->m_dtpr, nullptr);
  Picture l_final(32, 24, 0);
  BDS_PresenceDetectionResult l_result{};
  EXPECT_EQ(BDS_ICS_ClosePresenceDetectionProcess(&m_session.m_record, &l_final.m_image, &l_result),
            -32003);
}

TEST_F(Presence, FramesGoThroughTheDetection) {
  ASSERT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
  Picture l_frame(64, 48, 230);
  // The live buffer is far larger than the frame; its capacity is the header's size.
  Picture l_output(64, 48, 0, 64 * 48 * 2);
  // Halcore's record, then a word where DTPR's record keeps its finger count.
  struct {
    BDS_PresenceDetectionResult m_record;
    int m_after;
  } l_result{};
  l_result.m_after = 99;
  int l_code = BDS_ICS_ProcessImageForPresenceDetection(&m_session.m_record, &l_frame.m_image, 4,
                                                        &l_output.m_image, &l_result.m_record);
  ASSERT_EQ(l_code, 0);
  EXPECT_LE(l_output.m_image.m_width * l_output.m_image.m_height, 64u * 48u);
  EXPECT_EQ(l_result.m_after, 99);  // nothing is written past Halcore's record
  int l_count = -1;
  EXPECT_EQ(BDS_ICS_GetNbFingerDetected(&m_session.m_record, &l_count), 0);
  EXPECT_EQ(l_count, 0);  // an empty glass

  Picture l_final(32, 24, 0);
  BDS_PresenceDetectionResult l_finalResult{};
  EXPECT_EQ(
      BDS_ICS_ClosePresenceDetectionProcess(&m_session.m_record, &l_final.m_image, &l_finalResult),
      0);
  EXPECT_EQ(l_final.m_image.m_width, 32u);
  EXPECT_EQ(l_final.m_image.m_height, 24u);
}

// An output buffer smaller than the reduced frame is refused rather than overrun.
TEST_F(Presence, SmallOutputIsRefused) {
  ASSERT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
  Picture l_frame(64, 48, 230);
  Picture l_output(2, 2, 0);
  BDS_PresenceDetectionResult l_result{};
  EXPECT_NE(BDS_ICS_ProcessImageForPresenceDetection(&m_session.m_record, &l_frame.m_image, 1,
                                                     &l_output.m_image, &l_result),
            0);
  EXPECT_EQ(l_output.m_image.m_width, 2u);
}

TEST_F(Presence, FrameOfAnotherSizeIsRefused) {
  ASSERT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
  Picture l_frame(60, 48, 230);
  Picture l_output(64, 48, 0);
  BDS_PresenceDetectionResult l_result{};
  EXPECT_EQ(BDS_ICS_ProcessImageForPresenceDetection(&m_session.m_record, &l_frame.m_image, 4,
                                                     &l_output.m_image, &l_result),
            -64006);
}
}  // namespace
