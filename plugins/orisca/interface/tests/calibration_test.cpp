// Session calibration and the sensor-cleaning check.
#include <gtest/gtest.h>

#include <functional>

#include "BDS_Device.h"
#include "BDS_IcsSessionData.h"
#include "GlobalUniformity.h"
#include "orisca_test_support.h"

using orisca_test::Picture;
using orisca_test::Session;

namespace {
// Runs calibration and cleaning on a session with an open mode, and uses normalize() as the probe
// that tells whether a flat field exists afterwards.
class Calibration : public testing::Test {
 protected:
  void SetUp() override {
    // The flat field belongs to the process, not to the session. One left by an earlier test would
    // let normalize() succeed without any calibration.
    GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
    GlobalUniformity_Free();
    ASSERT_EQ(m_session.open(true), 0);
  }
  // 0 when the flat field of the raw size exists.
  int normalize() {
    Picture l_raw(64, 48, 150);
    Picture l_output(32, 24, 0);
    return BDS_ICS_NormalizeImage(&m_session.m_record, &l_raw.m_image, 1, &l_output.m_image);
  }
  // The white image is fixed at 64 x 48, so a size error here comes from the black image or from
  // record 2.
  int calibrate(Picture* i_black) {
    Picture l_white(64, 48, 220);
    return BDS_ICS_ComputeSessionCalibrationParameters(&m_session.m_record, &l_white.m_image,
                                                       i_black ? &i_black->m_image : nullptr, 0,
                                                       &m_session.m_buffer, GU_OUTPUT_NONE);
  }
  // Writes a uniform grid into the session's block in place. A failed assertion leaves only this
  // helper, not the test that called it.
  void addBlackRecord(uint16_t i_width, uint16_t i_height, unsigned char i_grey) {
    uint16_t l_gw = 0, l_gh = 0;
    CalibrationParameters_GridSize(i_width, i_height, &l_gw, &l_gh);
    std::vector<unsigned char> l_grid(static_cast<size_t>(l_gw) * l_gh, i_grey);
    ASSERT_EQ(CalibrationParameters_AppendBlackImage(m_session.m_block.data(), i_width, i_height,
                                                     l_grid.data()),
              0);
  }
  Session m_session;
};

TEST_F(Calibration, BlackImageOfTheWhiteSizeGivesTheFlatField) {
  // Only the width differs from the white image's, so matching heights are not enough.
  Picture l_small(32, 48, 10);
  EXPECT_EQ(calibrate(&l_small), -64006);
  EXPECT_EQ(normalize(), -64001);  // nothing was computed
  Picture l_black(64, 48, 10);
  EXPECT_EQ(calibrate(&l_black), 0);
  EXPECT_EQ(normalize(), 0);
  // A second calibration replaces the first.
  Picture l_again(64, 48, 12);
  EXPECT_EQ(calibrate(&l_again), 0);
  EXPECT_EQ(normalize(), 0);
}

TEST_F(Calibration, WithoutABlackImageRecordTwoIsUsed) {
  EXPECT_EQ(calibrate(nullptr), -64004);  // the block has no record 2
  addBlackRecord(40, 48, 10);
  EXPECT_EQ(calibrate(nullptr), -64006);  // record 2 of another size
  // Starts again from a fresh block, as the old one already holds the 40 x 48 record. The
  // assignment can change the vector's storage, so the buffer must be pointed at it again.
  m_session.m_block = orisca_test::calibrationBlock();
  m_session.m_buffer.m_data = m_session.m_block.data();
  addBlackRecord(64, 48, 10);
  EXPECT_EQ(calibrate(nullptr), 0);
  EXPECT_EQ(normalize(), 0);
}

// The base tells which part refused: -64001 is a flat-field code, -32006 a detection code. The
// second session has no flat field either, yet gets -32006, so the missing mode is reported first.
TEST_F(Calibration, CleanSensorNeedsAFlatFieldAndAMode) {
  Picture l_live(64, 48, 225);
  EXPECT_EQ(
      BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image, nullptr, 0, 0, GU_OUTPUT_NONE),
      -64001);
  Session l_withoutMode;
  ASSERT_EQ(l_withoutMode.open(false), 0);
  EXPECT_EQ(
      BDS_ICS_CleanSensor(&l_withoutMode.m_record, &l_live.m_image, nullptr, 0, 0, GU_OUTPUT_NONE),
      -32006);
}

TEST_F(Calibration, CleanGlassRecomputesFromTheLiveImage) {
  Picture l_black(64, 48, 10);
  ASSERT_EQ(calibrate(&l_black), 0);
  Picture l_live(64, 48, 225);
  // No stored black image (the calibration had its own): nothing to recompute with.
  EXPECT_EQ(
      BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image, nullptr, 0, 0, GU_OUTPUT_NONE),
      -64002);
  // The failed cleaning had already released the flat field.
  EXPECT_EQ(normalize(), -64001);

  // Calibrates again, because without a flat field the next cleaning would stop at -64001 before
  // reaching the size comparison.
  ASSERT_EQ(calibrate(&l_black), 0);
  Picture l_otherReference(32, 24, 10);
  EXPECT_EQ(BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image, &l_otherReference.m_image, 0,
                                0, GU_OUTPUT_NONE),
            -64006);
  EXPECT_EQ(normalize(), -64001);  // released before the sizes were compared

  ASSERT_EQ(calibrate(&l_black), 0);
  // A reference of the right size serves as the black image, so the cleaning succeeds although
  // nothing is stored.
  Picture l_reference(64, 48, 10);
  EXPECT_EQ(BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image, &l_reference.m_image, 0, 0,
                                GU_OUTPUT_NONE),
            0);
  EXPECT_EQ(normalize(), 0);
}

// Each row runs its steps on a fresh session whose mode is open and whose block carries a
// 64 x 48 record 2; the last step's code and whether a flat field is left are checked.
TEST_F(Calibration, SessionCalibrationAndCleaningResultCodes) {
  addBlackRecord(64, 48, 10);
  Picture l_black(64, 48, 10);
  Picture l_small(32, 24, 10);
  Picture l_live(64, 48, 225);
  auto l_clean = [this, &l_live](Picture* i_reference) {
    return BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image,
                               i_reference ? &i_reference->m_image : nullptr, 0, 0, GU_OUTPUT_NONE);
  };
  // Gives the session a block whose record 2 does not fit the 64 x 48 white image. It must run
  // inside a step, since each row rebuilds the session and its block.
  auto l_otherRecord = [this] {
    m_session.m_block = orisca_test::calibrationBlock();
    m_session.m_buffer.m_data = m_session.m_block.data();
    addBlackRecord(40, 48, 10);
  };
  struct Row {
    const char* m_what;
    std::vector<std::function<int()>> m_steps;
    int m_result;
    bool m_flatField;
  };
  // A black image of the wrong size costs the flat field in a cleaning, which releases it first,
  // but not in a calibration, where the earlier one survives. A cleaning refused for an open
  // detection leaves it too.
  const std::vector<Row> l_rows = {
      {"white and black", {[&] { return calibrate(&l_black); }}, 0, true},
      {"record 2 as black", {[&] { return calibrate(nullptr); }}, 0, true},
      {"black of another size keeps the flat field",
       {[&] { return calibrate(&l_black); }, [&] { return calibrate(&l_small); }},
       -64006,
       true},
      {"record 2 of another size",
       {[&] {
         l_otherRecord();
         return calibrate(nullptr);
       }},
       -64006,
       false},
      {"clean glass, reference",
       {[&] { return calibrate(&l_black); }, [&] { return l_clean(&l_black); }},
       0,
       true},
      {"clean glass, stored black",
       {[&] { return calibrate(nullptr); }, [&] { return l_clean(nullptr); }},
       0,
       true},
      {"clean glass, no stored black",
       {[&] { return calibrate(&l_black); }, [&] { return l_clean(nullptr); }},
       -64002,
       false},
      {"clean glass, reference of another size",
       {[&] { return calibrate(&l_black); }, [&] { return l_clean(&l_small); }},
       -64006,
       false},
      {"failed load of the stored black leaves none",
       {[&] { return calibrate(nullptr); },
        [&] {
          l_otherRecord();
          // Steps before the last must return 0, so the expected -64006 is turned into 0 here. The
          // load that failed has dropped the black image stored by the first step, and the
          // cleaning that follows finds none.
          return calibrate(nullptr) == -64006 ? 0 : -1;
        },
        [&] { return l_clean(nullptr); }},
       -64002,
       false},
      {"cleaning before any calibration", {[&] { return l_clean(nullptr); }}, -64001, false},
      {"cleaning while a detection is open",
       {[&] { return calibrate(&l_black); },
        [&] { return BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0); },
        [&] { return l_clean(&l_black); }},
       -32003,
       true},
  };
  for (const Row& l_row : l_rows) {
    SCOPED_TRACE(l_row.m_what);
    // The session is destroyed and rebuilt at the same address, so the lambdas and the fixture's
    // own destructor still refer to a live object. Nothing may leave the test between these two
    // lines, or the member would be destroyed twice.
    m_session.~Session();
    new (&m_session) Session();
    GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
    GlobalUniformity_Free();
    ASSERT_EQ(m_session.open(true), 0);
    // The rebuilt session has a new block, so record 2 is added for each row.
    addBlackRecord(64, 48, 10);
    int l_result = 0;
    for (size_t i = 0; i < l_row.m_steps.size(); i++) {
      l_result = l_row.m_steps[i]();
      // Stops the test when a preparing step fails, since the last code would then say nothing
      // about the case.
      if (i + 1 < l_row.m_steps.size()) {
        ASSERT_EQ(l_result, 0) << "step " << i;
      }
    }
    EXPECT_EQ(l_result, l_row.m_result);
    // Probed after the last step, because several rows return an error and still expect a flat
    // field.
    EXPECT_EQ(normalize() == 0, l_row.m_flatField);
  }
}

TEST_F(Calibration, CleaningLeavesAnOpenDetectionAndClosesItsOwn) {
  Picture l_black(64, 48, 10);
  ASSERT_EQ(calibrate(&l_black), 0);
  Picture l_live(64, 48, 225);
  IcsSessionData* l_data = BDS_IcsData(&m_session.m_record);
  ASSERT_EQ(BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image, &l_black.m_image, 0, 0,
                                GU_OUTPUT_NONE),
            0);
  // Opening a detection releases one that is still open, so a leftover of the cleaning would go
  // unnoticed without this check.
  EXPECT_EQ(l_data->m_dtpr, nullptr);  // the check's own detection is gone
  ASSERT_EQ(BDS_ICS_OpenPresenceDetectionProcess(&m_session.m_record, 1, 4, 0, 0, 0), 0);
  DTPR_Context* l_capture = l_data->m_dtpr;
  ASSERT_NE(l_capture, nullptr);
  EXPECT_EQ(BDS_ICS_CleanSensor(&m_session.m_record, &l_live.m_image, &l_black.m_image, 0, 0,
                                GU_OUTPUT_NONE),
            -32003);
  // The same pointer shows that the capture's detection was neither released nor replaced by the
  // refused cleaning.
  EXPECT_EQ(l_data->m_dtpr, l_capture);
  // The capture's detection still runs.
  Picture l_frame(64, 48, 230);
  // The size given here is the room for the reduced frame: 64 x 48 is ample at factor 2. The call
  // corrects the flat field first and returns any failure of it, so 0 covers that step as well as
  // the detection.
  Picture l_output(64, 48, 0);
  BDS_PresenceDetectionResult l_result = {};
  EXPECT_EQ(BDS_ICS_ProcessImageForPresenceDetection(&m_session.m_record, &l_frame.m_image, 2,
                                                     &l_output.m_image, &l_result),
            0);
}
}  // namespace
