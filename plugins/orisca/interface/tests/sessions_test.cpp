// Sessions, modes, normalisation and the flat-field state they share.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BDS_IcsSessionData.h"
#include "GlobalUniformity.h"
#include "orisca_test_support.h"

using orisca_test::Picture;
using orisca_test::Session;

namespace {
// The process-wide flat field from a uniform white and black pair of the raw size.
int computeFlatField() {
  // The flat field belongs to the process, so an earlier test may have left one; it is freed here
  // before the new one is computed from a white of 200 and a black of 10.
  GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
  GlobalUniformity_Free();
  Picture l_white(64, 48, 200);
  Picture l_black(64, 48, 10);
  return GlobalUniformity_Compute(l_white.m_pixels.data(), l_black.m_pixels.data(), 64, 48,
                                  GU_OUTPUT_NONE);
}

TEST(OriscaSession, OpenGivesAnEmptySession) {
  Session l_session;
  ASSERT_EQ(l_session.open(false), 0);
  EXPECT_EQ(l_session.m_record.m_size, 24);
  int l_count = -1;
  EXPECT_EQ(BDS_ICS_GetNbFingerDetected(&l_session.m_record, &l_count), 0);
  EXPECT_EQ(l_count, 0);
  // Close nulls m_data, which the Session destructor tests, so an explicit close is not followed
  // by a second one.
  EXPECT_EQ(BDS_ICS_Close27(&l_session.m_record), 0);
  EXPECT_EQ(l_session.m_record.m_data, nullptr);
}

TEST(OriscaSession, ModeOpensOnceOnAValidBlock) {
  Session l_session;
  ASSERT_EQ(l_session.open(false), 0);
  // The damage goes into a copy, because the session's own block must stay valid for the
  // successful open below.
  std::vector<unsigned char> l_bad = l_session.m_block;
  l_bad[0] ^= 0xFF;
  BDS_Buffer l_badBuffer{static_cast<int>(l_bad.size()), l_bad.data()};
  EXPECT_EQ(BDS_ICS_OpenMode(&l_session.m_record, &l_badBuffer, orisca_test::g_a_rawArea,
                             orisca_test::g_a_outputArea),
            -1);
  EXPECT_EQ(BDS_ICS_CloseMode(&l_session.m_record), -16004);  // nothing was built
  // A block shorter than the format is refused before anything is read from it.
  BDS_Buffer l_short{100, l_session.m_block.data()};
  // The pointer is to the valid block, so only the stated size of 100 can cause this refusal.
  EXPECT_EQ(BDS_ICS_OpenMode(&l_session.m_record, &l_short, orisca_test::g_a_rawArea,
                             orisca_test::g_a_outputArea),
            -1);
  EXPECT_EQ(BDS_ICS_OpenMode(&l_session.m_record, &l_session.m_buffer, orisca_test::g_a_rawArea,
                             orisca_test::g_a_outputArea),
            0);
  // A second open is refused even with a valid block, and the first mode survives it: the close
  // that follows still returns 0.
  EXPECT_EQ(BDS_ICS_OpenMode(&l_session.m_record, &l_session.m_buffer, orisca_test::g_a_rawArea,
                             orisca_test::g_a_outputArea),
            -16004);
  EXPECT_EQ(BDS_ICS_CloseMode(&l_session.m_record), 0);
  EXPECT_EQ(BDS_ICS_CloseMode(&l_session.m_record), -16004);
}

TEST(OriscaSession, NormalisationNeedsTheFlatFieldOfTheFrameSize) {
  Session l_session;
  ASSERT_EQ(l_session.open(true), 0);
  Picture l_raw(64, 48, 120);
  Picture l_output(64, 48, 0);
  // Without this, a flat field left by an earlier test could hide the missing-field code -64001.
  GlobalUniformity_Free();
  EXPECT_EQ(BDS_ICS_NormalizeImage(&l_session.m_record, &l_raw.m_image, 1, &l_output.m_image),
            -64001);
  ASSERT_EQ(computeFlatField(), 0);
  // Four columns narrower than the flat field, which gives -64006 rather than the code for a
  // missing one.
  Picture l_other(60, 48, 120);
  EXPECT_EQ(BDS_ICS_NormalizeImage(&l_session.m_record, &l_other.m_image, 1, &l_output.m_image),
            -64006);
  // The call rewrites the output header: it enters as 64 x 48 and leaves as 32 / 2 = 16 by 24 / 2
  // = 12.
  EXPECT_EQ(BDS_ICS_NormalizeImage(&l_session.m_record, &l_raw.m_image, 2, &l_output.m_image), 0);
  EXPECT_EQ(l_output.m_image.m_width, 16u);  // the output area at half scale
  EXPECT_EQ(l_output.m_image.m_height, 12u);
}

// Closing any session drops the flat field of every session.
TEST(OriscaSession, CloseDropsTheSharedFlatField) {
  Session l_first, l_second;
  ASSERT_EQ(l_first.open(true), 0);
  ASSERT_EQ(l_second.open(true), 0);
  ASSERT_EQ(computeFlatField(), 0);
  Picture l_raw(64, 48, 120);
  Picture l_output(32, 24, 0);
  EXPECT_EQ(BDS_ICS_NormalizeImage(&l_second.m_record, &l_raw.m_image, 1, &l_output.m_image), 0);
  // The second session keeps its open mode, so the failure below comes from the lost flat field
  // alone.
  EXPECT_EQ(BDS_ICS_Close27(&l_first.m_record), 0);
  EXPECT_EQ(BDS_ICS_NormalizeImage(&l_second.m_record, &l_raw.m_image, 1, &l_output.m_image),
            -64001);
}

// One session's frames keep flowing while another session is opened, calibrated and closed.
TEST(OriscaSession, SessionsRunInParallel) {
  Session l_streaming;
  ASSERT_EQ(l_streaming.open(true), 0);
  std::atomic<bool> l_stop{false};
  std::atomic<int> l_unexpected{0};
  std::thread l_frames([&] {
    Picture l_raw(64, 48, 120);
    Picture l_output(32, 24, 0);
    while (!l_stop) {
      int l_result =
          BDS_ICS_NormalizeImage(&l_streaming.m_record, &l_raw.m_image, 1, &l_output.m_image);
      // Between the close of one round and the computation of the next there is no flat field, so
      // -64001 is a normal answer here; any other non-zero code is counted.
      if (l_result != 0 && l_result != -64001) l_unexpected++;
    }
  });
  // l_other is destroyed at the end of each round, and its destructor closes the session, dropping
  // the flat field under the streaming thread.
  for (int l_round = 0; l_round < 30; l_round++) {
    Session l_other;
    ASSERT_EQ(l_other.open(true), 0);
    computeFlatField();
  }
  l_stop = true;
  // The thread uses l_streaming and both atomics by reference, so it has to end before the count
  // is read and these locals are destroyed.
  l_frames.join();
  EXPECT_EQ(l_unexpected, 0);
}
}  // namespace
