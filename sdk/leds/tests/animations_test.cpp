// LED animations: finger scores and live action to the LED commands sent, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKLeds.h"
#include "halcore_test_support.h"

namespace {
using Animation = std::function<int(int, const BDS_PresenceDetectionResult*)>;

// "LED:state" of every SetLedState command sent, in order.
std::vector<std::string> ledCommands() {
  // Turns the fake's call trace back into led:state pairs. Calls that don't match the LED frame
  // with all three fields are skipped, so other traffic never disturbs a comparison. The fields
  // are read as hexadecimal but printed in decimal: LED 0b with colour 2 and lighting 1 becomes
  // "11:9", since 2 << 2 | 1 is 9. This reverses the split made in BDS_AnimateSingleLed.
  std::vector<std::string> l_leds;
  for (const std::string& l_call : fake_cablet::calls()) {
    unsigned l_led, l_colour, l_lighting;
    if (sscanf(l_call.c_str(), "ilv 20 03 %x %x %x", &l_led, &l_colour, &l_lighting) != 3) continue;
    l_leds.push_back(std::to_string(l_led) + ":" + std::to_string(l_colour << 2 | l_lighting));
  }
  return l_leds;
}

// Runs one animation on device 0 and returns the LED commands it caused. i_scores must hold at
// least four values, because the loop reads exactly four. The trace is cleared just before the
// call so that earlier commands aren't counted.
std::vector<std::string> animate(const Animation& i_animation, std::vector<int> i_scores) {
  BDS_PresenceDetectionResult l_result = {};
  for (int i = 0; i < 4; i++) l_result.m_fingerScore[i] = i_scores[i];
  fake_cablet::clearCalls();
  i_animation(0, &l_result);
  return ledCommands();
}

class Animations : public testing::Test {
 protected:
  void SetUp() override { fake_cablet::reset(fake_cablet::Scanner()); }
};

TEST_F(Animations, ScoreGivesTheLedState) {
  // Each threshold is tested on both sides: 24 is still weak while 25 is medium, and 42 is still
  // medium while 43 is good. A negative score counts as no finger.
  const struct {
    int m_score;
    unsigned m_state;
  } l_cases[] = {{-5, 0}, {0, 0}, {1, 1}, {24, 1}, {25, 9}, {42, 9}, {43, 5}, {100, 5}};
  for (const auto& l_case : l_cases)
    EXPECT_EQ(BDS_LedStateForScore(l_case.m_score), l_case.m_state) << l_case.m_score;
}

TEST_F(Animations, EachAnimationSendsItsSequence) {
  // The thumb rows show how the rules overlap. With {44, 1, 30, 26} all six rules apply, and the
  // LEDs alternate 5, 6, 5, 6, 5, 6 with the states of scores 44, 1, 1, 30, 30, 26. With {0, 30,
  // 0, 0} finger 0 is absent, so both rules of finger 1 choose LED 5 and it is set twice.
  const struct {
    const char* m_name;
    Animation m_animation;
    std::vector<int> m_scores;
    std::vector<std::string> m_commands;
  } l_cases[] = {
      {"right hand", BDS_AnimateLeds, {30, 0, 0, 50}, {"11:9", "10:0", "9:0", "8:5"}},
      {"right hand", BDS_AnimateLeds, {10, 25, 43, -1}, {"11:1", "10:9", "9:5", "8:0"}},
      {"left hand", BDS_AnimateLedsLeft, {30, 0, 10, 50}, {"3:5", "2:1", "1:0", "0:9"}},
      {"thumbs", BDS_AnimateLedsThumb, {10, 20, 0, 0}, {"5:1", "6:1", "5:1"}},
      {"thumbs", BDS_AnimateLedsThumb, {0, 0, 0, 0}, {}},
      {"thumbs", BDS_AnimateLedsThumb, {0, 30, 0, 0}, {"5:9", "5:9"}},
      {"thumbs", BDS_AnimateLedsThumb, {0, 0, 50, 0}, {"6:5", "6:5"}},
      {"thumbs", BDS_AnimateLedsThumb, {0, 0, 50, 10}, {"6:5", "5:5", "6:1"}},
      {"thumbs", BDS_AnimateLedsThumb, {44, 1, 30, 26}, {"5:5", "6:1", "5:1", "6:9", "5:9", "6:9"}},
      {"all off",
       BDS_AnimateLedsAllOff,
       {50, 50, 50, 50},
       {"11:0", "10:0", "9:0", "8:0", "3:0", "2:0", "1:0", "0:0", "4:0", "12:0", "5:0", "6:0",
        "7:0"}},
  };
  for (const auto& l_case : l_cases)
    EXPECT_EQ(animate(l_case.m_animation, l_case.m_scores), l_case.m_commands)
        << l_case.m_name << " " << testing::PrintToString(l_case.m_scores);
}

// Each LED command waits for its answer: a scanner that leaves one unanswered is sent none of
// the animation's later commands, while one that answers, even with a failure, gets them all.
TEST_F(Animations, EachEndsAtItsFirstCommandLeftUnanswered) {
  const struct {
    const char* m_name;
    Animation m_animation;
    std::vector<int> m_scores;
  } l_animations[] = {
      {"right hand", BDS_AnimateLeds, {30, 0, 0, 50}},
      {"left hand", BDS_AnimateLedsLeft, {30, 0, 10, 50}},
      {"thumbs", BDS_AnimateLedsThumb, {44, 1, 30, 26}},
      {"all off", BDS_AnimateLedsAllOff, {0, 0, 0, 0}},
  };
  for (const auto& l_case : l_animations) {
    fake_cablet::setResponder(nullptr);
    // The complete sequence, recorded without a test responder, is the reference that the
    // shortened runs below are compared with.
    const std::vector<std::string> l_all = animate(l_case.m_animation, l_case.m_scores);
    // Tries every possible stopping point, from no LED command answered to all of them answered;
    // the upper bound is inclusive for that last case.
    for (size_t l_answered = 0; l_answered <= l_all.size(); l_answered++) {
      int l_leds = 0;
      // The lambda holds l_leds and l_answered by reference, so it must be replaced before
      // anything is sent after this pass of the loop.
      fake_cablet::setResponder([&](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
        // Only frames starting with 0x20 are counted; other frames still get the model's answer.
        if (i_frame[0] == 0x20 && l_leds++ >= static_cast<int>(l_answered))
          return RC_END_ON_TIMEOUT;
        return fake_cablet::modelAnswer(i_frame, o_answer);
      });
      // The command left unanswered has itself been sent, hence the + 1. For the six thumb
      // commands, 2 answered means 3 sent, while 6 answered is capped at 6.
      const size_t l_sent = std::min(l_answered + 1, l_all.size());
      EXPECT_EQ(animate(l_case.m_animation, l_case.m_scores),
                std::vector<std::string>(l_all.begin(), l_all.begin() + static_cast<long>(l_sent)))
          << l_case.m_name << ", " << l_answered << " answered";
    }
    fake_cablet::setResponder([](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
      // The model fills in a normal answer first and the status byte is then overwritten; the
      // other way round, the model could replace the failure. Returning 0 makes this an answered
      // exchange, so the animation goes on.
      fake_cablet::modelAnswer(i_frame, o_answer);
      if (i_frame[0] == 0x20) o_answer[2] = 0x01;  // bad parameter
      return 0;
    });
    EXPECT_EQ(animate(l_case.m_animation, l_case.m_scores), l_all) << l_case.m_name << ", refused";
  }
  fake_cablet::setResponder(nullptr);
}

TEST_F(Animations, LeaveAPendingErrorForTheGetter) {
  // Device 0 is put in the open state by hand, without a real open, so the globals changed here
  // must be put back at the end.
  g_i_maxDevices = 1;
  BDS_GetDeviceSession(0)->m_state = BD_OPEN;
  BDS_GetDeviceSession(0)->m_pendingError = IE_MEMORY_ERROR_20;
  // Four commands prove that the pending error doesn't hold back the animation; the next check
  // proves that sending them didn't consume the error.
  EXPECT_EQ(animate(BDS_AnimateLeds, {50, 50, 50, 50}).size(), 4u);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_pendingError, IE_MEMORY_ERROR_20);
  BDS_GetDeviceSession(0)->m_state = BD_CLOSED;
  BDS_GetDeviceSession(0)->m_pendingError = 0;
  g_i_maxDevices = 0;  // the next open enumerates
}
}  // namespace

namespace {
// Atomic because the test writes it while the extraction thread reads it in the live callback.
std::atomic<unsigned char> g_uc_answer{AA_NONE};

// Stands in for an application's live callback: it ignores the image and only hands back the
// action chosen by the current case.
int answerAction(int, BDS_Image*, BDS_LiveProcessInfo*, unsigned char* io_action, void*) {
  *io_action = g_uc_answer;
  return 0;
}

// Detection frames through the extraction thread: the live callback's action picks the
// animation of the frame's scores (the fake Orisca scores finger 0 at 40).
class DetectionAnimation : public testing::Test {
 protected:
  void TearDown() override { BDS_CloseBiometricDevice(0); }
};

TEST_F(DetectionAnimation, LiveActionPicksTheAnimation) {
  halcore_test::useShortWaits();
  fake_cablet::reset(halcore_test::smallScanner(SI_SLAP));
  halcore_test::oriscaControl()->reset();
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  // The callback is written into the session directly, once the open has succeeded.
  BDS_GetDeviceSession(0)->m_liveCallback = answerAction;
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  BDS_GetProcessData(0)->m_output.m_detectionSession = 0;
  // Finger 0 scores 40, which is medium, so its LED gets state 9. It is the only finger seen, so
  // the thumb animation sends a single command. The values 0xA1 and 0x17 lead to the left-hand
  // sequence, just as AA_ANIMATE_LEDS_LEFT does.
  const struct {
    unsigned char m_action;
    std::vector<std::string> m_commands;
  } l_cases[] = {
      {AA_ANIMATE_LEDS, {"11:9", "10:0", "9:0", "8:0"}},
      {AA_ANIMATE_LEDS_THUMB, {"5:9"}},
      {AA_ANIMATE_LEDS_LEFT, {"3:0", "2:0", "1:0", "0:9"}},
      {0xA1, {"3:0", "2:0", "1:0", "0:9"}},
      {0x17, {"3:0", "2:0", "1:0", "0:9"}},
      {AA_NONE, {}},
  };
  for (const auto& l_case : l_cases) {
    // Both the action and the cleared trace must be in place before the frame is fed, since the
    // extraction thread may process it at once.
    g_uc_answer = l_case.m_action;
    fake_cablet::clearCalls();
    ASSERT_TRUE(halcore_test::feedFrames(32, 24, 1)) << std::hex << +l_case.m_action;
    // The frame is counted as taken before it is processed: wait for its animation.
    dravik_test::eventually([&] { return ledCommands().size() >= l_case.m_commands.size(); });
    EXPECT_EQ(ledCommands(), l_case.m_commands) << std::hex << +l_case.m_action;
  }
}
}  // namespace
