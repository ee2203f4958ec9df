// The detection's entry points on frames rendered through a geometry model of the scanner's
// size (2000 x 3000 raw, 1600 x 1500 output): open, frames, close and the sensor check.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "DTPR_Context.h"
#include "DtprRender.h"
#include "test_env.h"

namespace {

// The tests drive one detection session through frames rendered in memory, so that what each entry
// point returns can be compared with a known scene. The suite renders an empty glass and a
// four-finger hand once and builds one geometry corrector, and the tests share all three. A test
// opens a context into the session, feeds it frames or runs the sensor check, and closes it;
// frames are raw sized, while the closing image has the output size. Whatever context is still
// open at the end of a test is released by the fixture.
const int kRawWidth = 2000;
const int kRawHeight = 3000;
const int kWidth = 1600;
const int kHeight = 1500;

class DtprDetection : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The same optics go into the corrector and into both renders. That is why a corrected image
    // shows the fingers where slapHand put them.
    s_optics = dtpr_test::slapOptics(kRawWidth, kRawHeight, kWidth, kHeight);
    s_corrector = dtpr_test::buildCorrector(s_optics, kRawWidth, kRawHeight, kWidth, kHeight);
    s_empty = dtpr_test::renderRaw(kRawWidth, kRawHeight, s_optics, {}, 11);
    // The hand is laid out in output coordinates (1600 x 1500) although the frame is rendered at
    // raw size, so the tests can compare boxes and pixels with slapHand directly.
    s_hand = dtpr_test::renderRaw(kRawWidth, kRawHeight, s_optics,
                                  dtpr_test::slapHand(4, kWidth, kHeight), 12);
  }
  static void TearDownTestSuite() { GeometryLib_Destroy(&s_corrector); }

  void SetUp() override {
    ASSERT_NE(nullptr, s_corrector);
    // The session holds the address of the static pointer, not a corrector of its own, so no test
    // may destroy the corrector through it.
    m_session.m_corrector = &s_corrector;
    // The refusal tests expect this pointer to be still null after a failed open, and the teardown
    // reads it even when a test opened nothing.
    m_session.m_detection = nullptr;
  }
  // A successful close has already set the pointer to null, so the release is also called with
  // null here.
  void TearDown() override { DTPR_ReleaseContext(m_session.m_detection); }

  // The image only borrows the pixels: the vector must outlive it and must not be resized
  // meanwhile.
  static BDS_Image frame(std::vector<unsigned char>& i_pixels) {
    BDS_Image l_image = {};
    l_image.m_width = kRawWidth;
    l_image.m_height = kRawHeight;
    l_image.m_imageData = i_pixels.data();
    return l_image;
  }

  // Runs the frames through the detection and gives the states as letters.
  std::string run(const std::vector<std::vector<unsigned char>*>& i_frames, int i_factor,
                  DTPR_PresenceResult* o_last) {
    std::string l_states;
    // One buffer of the raw size serves both factors, since the reduced images need far less: 400
    // x 375 at factor 4, 800 x 750 at factor 2.
    std::vector<unsigned char> l_out((size_t)kRawWidth * kRawHeight);
    for (std::vector<unsigned char>* f : i_frames) {
      BDS_Image l_frame = frame(*f);
      // The output starts with the frame's header, so its width and height first state the room
      // available. The call then replaces them with the reduced size, which is checked below.
      BDS_Image l_output = l_frame;
      l_output.m_imageData = l_out.data();
      EXPECT_EQ(DTPR_OK, DTPR_ProcessImage(&m_session, &l_frame, i_factor, &l_output, o_last));
      EXPECT_EQ((uint32_t)(kWidth / i_factor), l_output.m_width);
      EXPECT_EQ((uint32_t)(kHeight / i_factor), l_output.m_height);
      // The state value is the index into the letters, so their order must follow the state
      // constants: 0 gives C, 1 gives E, 2 gives T. A new state needs a letter here.
      l_states += "CETONXZ"[o_last->m_state];
    }
    return l_states;
  }

  static GeometryCorrector* s_corrector;
  static dtpr_test::Affine s_optics;
  static std::vector<unsigned char> s_empty;
  static std::vector<unsigned char> s_hand;
  DTPR_Session m_session;
};

GeometryCorrector* DtprDetection::s_corrector = nullptr;
dtpr_test::Affine DtprDetection::s_optics;
std::vector<unsigned char> DtprDetection::s_empty;
std::vector<unsigned char> DtprDetection::s_hand;

// Each row spoils one argument of an open that would otherwise be accepted, so a refusal can be
// traced to that argument. The option value -1 is tried with the option on, because it is refused
// only then.
TEST_F(DtprDetection, OpenRefusesBadArguments) {
  struct Case {
    const char* m_name;
    int m_type, m_fingers, m_single, m_option, m_value, m_wait;
  } const kCases[] = {
      {"type 0", 0, 4, 0, 0, 0, 0},
      {"type 9", 9, 4, 0, 0, 0, 0},
      {"no finger", 1, 0, 0, 0, 0, 0},
      {"five fingers", 1, 5, 0, 0, 0, 0},
      {"single-frame flag 2", 1, 4, 2, 0, 0, 0},
      {"option 2", 1, 4, 0, 2, 0, 0},
      {"wait count -1", 1, 4, 0, 0, 0, -1},
      {"option value -1", 1, 4, 0, 1, -1, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_Open(&m_session, k.m_type, k.m_fingers, k.m_single,
                                           k.m_option, k.m_value, k.m_wait));
    EXPECT_EQ(nullptr, m_session.m_detection);
  }
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_Open(nullptr, 1, 4, 0, 0, 0, 0));
  // An option value of -1 is fine while the option is off.
  EXPECT_EQ(DTPR_OK, DTPR_Open(&m_session, 1, 4, 0, 0, -1, 0));
}

// The corrector exists but no maps were put into it. The open must report this as a geometry
// error, not as a bad argument, and must leave no context behind. A local session keeps the shared
// corrector out of it.
TEST_F(DtprDetection, OpenWithoutMapsFails) {
  GeometryCorrector* l_empty = nullptr;
  ASSERT_EQ(0, GeometryLib_Create(&l_empty));
  DTPR_Session l_session = {&l_empty, nullptr};
  EXPECT_EQ(DTPR_ERR_GEOMETRY, DTPR_Open(&l_session, 1, 4, 0, 0, 0, 0));
  EXPECT_EQ(nullptr, l_session.m_detection);
  GeometryLib_Destroy(&l_empty);
}

// With the option on, a value of 3 is raised to 15 and 40 stands; with it off, 3 and 0 are stored
// as given. A wait count of 0 selects the default 4, 1 is raised to 2 and 60 is cut to 50.
TEST_F(DtprDetection, OpenStoresClampedValues) {
  struct Case {
    int m_option, m_value, m_wait;
    int m_storedValue, m_storedWait;
  } const kCases[] = {{1, 3, 0, 15, 4}, {1, 40, 1, 40, 2}, {0, 3, 60, 3, 50}, {0, 0, 7, 0, 7}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "option " << k.m_option << " value " << k.m_value << " wait " << k.m_wait);
    // Each turn opens over the context of the turn before, so the loop also needs an open to
    // accept a session that already has one.
    ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 2, 3, 0, k.m_option, k.m_value, k.m_wait));
    const DTPR_Context* c = m_session.m_detection;
    EXPECT_EQ(k.m_storedValue, c->m_optionValue);
    EXPECT_EQ(k.m_storedWait, c->m_params.m_waitCount);
    EXPECT_EQ(DTPR_STATE_OPENED, c->m_state);
    // The mask is an eighth of the output in each direction, rounded down: 1600 / 8 = 200 and 1500
    // / 8 = 187.5, kept as 187.
    EXPECT_EQ(200, c->m_maskWidth);
    EXPECT_EQ(187, c->m_maskHeight);
    EXPECT_EQ(255, c->m_foundCount);
  }
}

// The second and third rows lie just or far outside both ends of each range and must come back as
// the bounds, for example Presence 900 as 950 and 2000 as 1002. Text that is no number, and values
// with the top bit set, give the default instead of a bound. Values under another key are ignored.
TEST_F(DtprDetection, RegistryParametersAreClampedOrDefaulted) {
  const std::string l_path = dravik_test::processDir() + "/registry.ini";
  struct Case {
    const char* m_text;  // null: no file
    // The order is presence, stability, stability wait, a number that is not compared, wait and
    // maximum.
    DTPR_Parameters m_expected;
    // Kept apart from the parameters because a function of its own reads it.
    int m_waitFg;
  } const kCases[] = {
      {nullptr, {1000, 15, 3, 0, 4, 15}, 4},
      {"[SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters]\nPresence=900\nStability=2\n"
       "WaitStab=0\nWait=0\nMax=5\nWaitFg=1\n",
       {950, 3, 1, 0, 1, 10},
       2},
      {"[SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters]\nPresence=2000\nStability=500\n"
       "WaitStab=99\nWait=21\nMax=101\nWaitFg=51\n",
       {1002, 100, 15, 0, 20, 100},
       50},
      {"[SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters]\nPresence=0xFFFFFFFF\n"
       "Stability=abc\nWaitStab=7\nWait=12\nMax=60\nWaitFg=7\n",
       {1000, 15, 7, 0, 12, 60},
       7},
      {"[SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters]\nWaitFg=0x80000000\n",
       {1000, 15, 3, 0, 4, 15},
       4},
      {"[SOFTWARE\\HOLVA\\SLAP\\Other]\nPresence=960\nWaitFg=9\n", {1000, 15, 3, 0, 4, 15}, 4},
  };
  setenv("DRAVIK_REGISTRY", l_path.c_str(), 1);
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_text != nullptr ? k.m_text : "no file");
    // Without this the row that wants no file could find one left by an earlier run.
    remove(l_path.c_str());
    if (k.m_text != nullptr) {
      FILE* l_file = fopen(l_path.c_str(), "w");
      ASSERT_NE(nullptr, l_file);
      fputs(k.m_text, l_file);
      fclose(l_file);
    }
    DTPR_Parameters l_params;
    DTPR_ReadRegistryParameters(&l_params);
    EXPECT_EQ(k.m_expected.m_presence, l_params.m_presence);
    EXPECT_EQ(k.m_expected.m_stability, l_params.m_stability);
    EXPECT_EQ(k.m_expected.m_waitStab, l_params.m_waitStab);
    EXPECT_EQ(k.m_expected.m_wait, l_params.m_wait);
    EXPECT_EQ(k.m_expected.m_max, l_params.m_max);
    EXPECT_EQ(k.m_waitFg, DTPR_ReadWaitFg());
  }
  // The open reads them: the history has WaitStab entries.
  ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 1, 4, 0, 0, 0, 0));
  // The file of the last row is still in place, but its values are under another key, so the open
  // sees the defaults and the maximum is 15.
  EXPECT_EQ(15, m_session.m_detection->m_params.m_max);
  // Later tests in the same process would otherwise go on looking for this file.
  unsetenv("DRAVIK_REGISTRY");
  remove(l_path.c_str());
}

// Two empty frames give E, the first three hand frames give T, and the fourth hand frame completes
// the capture. Both factors must give the same sequence, as the reduction only changes the size of
// the output image and the scale of the boxes.
TEST_F(DtprDetection, HandSettlesAndCloseGivesTheFullImage) {
  for (int l_factor : {4, 2}) {
    SCOPED_TRACE(testing::Message() << "factor " << l_factor);
    ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 1, 4, 0, 0, 0, 0));
    DTPR_PresenceResult l_result;
    const std::string l_states =
        run({&s_empty, &s_empty, &s_hand, &s_hand, &s_hand, &s_hand}, l_factor, &l_result);
    EXPECT_EQ("EETTTC", l_states);
    EXPECT_EQ(4, l_result.m_nbFingers);
    const std::vector<dtpr_test::Finger> l_fingers = dtpr_test::slapHand(4, kWidth, kHeight);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(100, l_result.m_fingerScore[j]);
      // Boxes are in the reduced output image.
      const double l_x = (l_fingers[j].m_cx - l_fingers[j].m_width / 2) / l_factor;
      // The left edge is the centre less half the width. The tolerance is 16 output pixels
      // whatever the factor, so 4 reduced pixels at factor 4 and 8 at factor 2.
      EXPECT_NEAR(l_x, l_result.m_fingerBox[j][0], 16.0 / l_factor) << j;
      EXPECT_NEAR(l_fingers[j].m_height / l_factor, l_result.m_fingerBox[j][3], 20.0 / l_factor);
    }
    // If the close wrote nothing, the 7s would pass the dark check below but fail the bright one,
    // which asks for at least 225.
    std::vector<unsigned char> l_full((size_t)kWidth * kHeight, 7);
    BDS_Image l_image = {};
    l_image.m_width = kWidth;
    l_image.m_height = kHeight;
    l_image.m_imageData = l_full.data();
    DTPR_PresenceResult l_final;
    // Cleared so that the scores of 100 must come from the close and not from the last frame's
    // result.
    memset(&l_final, 0, sizeof(l_final));
    ASSERT_EQ(DTPR_OK, DTPR_Close(&m_session, &l_image, &l_final));
    EXPECT_EQ(nullptr, m_session.m_detection);
    EXPECT_EQ(DTPR_STATE_CAPTURED, l_final.m_state);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(100, l_final.m_fingerScore[j]);
    // The chosen frame, corrected: dark at the finger centres, bright glass between them.
    for (const dtpr_test::Finger& f : l_fingers) {
      int64_t l_sum = 0;
      for (int dy = -20; dy < 20; ++dy) {
        for (int dx = -20; dx < 20; ++dx) {
          l_sum += l_full[(size_t)(f.m_cy + dy) * kWidth + (size_t)(f.m_cx + dx)];
        }
      }
      // The square has 40 x 40 = 1600 pixels. The mean is tested rather than single pixels,
      // because a finger has bright valleys between its dark ridges.
      EXPECT_LT(l_sum / 1600, 160);
      EXPECT_GE(l_full[(size_t)750 * kWidth + (size_t)(f.m_cx + 200)], 225);
    }
  }
}

// With no frame processed there is no chosen image yet. The close still succeeds, gives an
// all-zero picture and the opened state, clears the scores and leaves the boxes alone.
TEST_F(DtprDetection, CloseRightAfterOpenGivesTheAllocatedFrame) {
  ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 1, 4, 0, 0, 0, 0));
  std::vector<unsigned char> l_full((size_t)kWidth * kHeight, 7);
  BDS_Image l_image = {};
  l_image.m_width = kWidth;
  l_image.m_height = kHeight;
  l_image.m_imageData = l_full.data();
  DTPR_PresenceResult l_result;
  // The pattern shows which fields the close writes: an untouched 16-bit box value reads 0x5555.
  memset(&l_result, 0x55, sizeof(l_result));
  ASSERT_EQ(DTPR_OK, DTPR_Close(&m_session, &l_image, &l_result));
  EXPECT_EQ(DTPR_STATE_OPENED, l_result.m_state);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(0, l_result.m_fingerScore[j]);
  EXPECT_EQ(0x5555, l_result.m_fingerBox[0][0]);  // not written
  // A fatal assertion stops at the first wrong pixel instead of reporting up to 2.4 million of
  // them.
  for (unsigned char v : l_full) ASSERT_EQ(0, v);
}

// The two failures return the same code but differ in ownership: after a missing result the caller
// still has an open context, after an image that is too small it has none. The last close is
// refused because the context is already gone.
TEST_F(DtprDetection, CloseRefusalsAndFailures) {
  std::vector<unsigned char> l_small((size_t)kWidth * kHeight / 4, 7);
  BDS_Image l_image = {};
  l_image.m_width = kWidth / 2;
  l_image.m_height = kHeight / 2;
  l_image.m_imageData = l_small.data();
  DTPR_PresenceResult l_result;
  // Refused at the argument checks: the context stays open.
  ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 1, 4, 0, 0, 0, 0));
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_Close(&m_session, &l_image, nullptr));
  EXPECT_NE(nullptr, m_session.m_detection);
  // An image too small for the output area fails, and the context is released anyway.
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_Close(&m_session, &l_image, &l_result));
  EXPECT_EQ(nullptr, m_session.m_detection);
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_Close(&m_session, &l_image, &l_result));
}

TEST_F(DtprDetection, FrameRefusals) {
  ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 1, 4, 0, 0, 0, 0));
  std::vector<unsigned char> l_out((size_t)kWidth * kHeight);
  BDS_Image l_frame = frame(s_empty);
  BDS_Image l_output = l_frame;
  l_output.m_imageData = l_out.data();
  DTPR_PresenceResult l_result;
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_ProcessImage(&m_session, &l_frame, 4, &l_output, nullptr));
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_ProcessImage(&m_session, &l_frame, 0, &l_output, &l_result));
  // An output image that cannot hold the reduced frame.
  BDS_Image l_tiny = l_output;
  // Factor 4 needs 400 x 375 pixels, so 100 x 100 is too small both ways.
  l_tiny.m_width = 100;
  l_tiny.m_height = 100;
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_ProcessImage(&m_session, &l_frame, 4, &l_tiny, &l_result));
  // A frame that is not of the raw area's size.
  BDS_Image l_wrong = l_frame;
  // One column short is enough: the raw size must match exactly, and the mismatch is reported as a
  // geometry error.
  l_wrong.m_width = kRawWidth - 1;
  EXPECT_EQ(DTPR_ERR_GEOMETRY, DTPR_ProcessImage(&m_session, &l_wrong, 4, &l_output, &l_result));
  // None of these frames was counted.
  EXPECT_EQ(-1, m_session.m_detection->m_frameIndex);
  // A single-frame context needs its check pending.
  ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 5, 4, 1, 0, 0, 0));
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_ProcessImage(&m_session, &l_frame, 4, &l_output, &l_result));
}

// A single-frame context takes one raw frame through the sensor check, which needs no output
// image. The check settles the state and clears the pending flag, and the close that follows
// reports the same state.
TEST_F(DtprDetection, CleanSensorCheckSeesFingersOrEmptyGlass) {
  struct Case {
    const char* m_name;
    std::vector<unsigned char>* m_frame;
    int m_state;
  } const kCases[] = {{"finger on the glass", &s_hand, DTPR_STATE_OCCUPIED},
                      {"clean glass", &s_empty, DTPR_STATE_EMPTY}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 5, 4, 1, 0, 0, 0));
    BDS_Image l_frame = frame(*k.m_frame);
    DTPR_PresenceResult l_result;
    // The filler is no valid state, so the check has to write one itself.
    memset(&l_result, 0x55, sizeof(l_result));
    ASSERT_EQ(DTPR_OK, DTPR_CheckCleanSensor(&m_session, &l_frame, &l_result));
    EXPECT_EQ(k.m_state, l_result.m_state);
    EXPECT_EQ(0, m_session.m_detection->m_checkPending);
    std::vector<unsigned char> l_full((size_t)kWidth * kHeight);
    BDS_Image l_image = {};
    l_image.m_width = kWidth;
    l_image.m_height = kHeight;
    l_image.m_imageData = l_full.data();
    EXPECT_EQ(DTPR_OK, DTPR_Close(&m_session, &l_image, &l_result));
    EXPECT_EQ(k.m_state, l_result.m_state);
  }
  // Not on a context made for a capture.
  ASSERT_EQ(DTPR_OK, DTPR_Open(&m_session, 5, 4, 0, 0, 0, 0));
  BDS_Image l_frame = frame(s_empty);
  DTPR_PresenceResult l_result;
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_CheckCleanSensor(&m_session, &l_frame, &l_result));
}

}  // namespace
