// The capture's state machine through its transition function, and the session around it.
#include "CaptureSession.h"
#include "XMLCodes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// In the namespace of CaptureState, where the assertions look for them.
static bool operator==(const CaptureState& i_a, const CaptureState& i_b) {
  return i_a.m_phase == i_b.m_phase && i_a.m_forceAsked == i_b.m_forceAsked &&
         i_a.m_stopAsked == i_b.m_stopAsked;
}

static std::ostream& operator<<(std::ostream& o_stream, const CaptureState& i_state) {
  return o_stream << "phase " << static_cast<int>(i_state.m_phase) << " force "
                  << i_state.m_forceAsked << " stop " << i_state.m_stopAsked;
}

namespace {

using P = CapturePhase;
using E = CaptureEvent;

CaptureState state(CapturePhase i_phase, bool i_force = false, bool i_stop = false) {
  CaptureState l_state;
  l_state.m_phase = i_phase;
  l_state.m_forceAsked = i_force;
  l_state.m_stopAsked = i_stop;
  return l_state;
}

TEST(CaptureStateMachine, EachEventIsTakenOnlyWhereItApplies) {
  struct Case {
    CaptureState m_from;
    CaptureEvent m_event;
    bool m_manual;
    bool m_taken;
    CaptureState m_to;
  };
  const Case l_cases[] = {
      // A start clears what the last capture left asked, then marks the thread.
      {state(P::Idle, true, true), E::Reset, false, true, state(P::Idle)},
      {state(P::Waiting), E::Reset, false, false, state(P::Waiting)},
      {state(P::Idle), E::Started, false, true, state(P::Waiting)},
      {state(P::Ending), E::Started, false, false, state(P::Ending)},
      // The detection starts only with nothing asked.
      {state(P::Waiting), E::DetectionBegan, false, true, state(P::Detecting)},
      {state(P::Waiting, true), E::DetectionBegan, false, false, state(P::Waiting, true)},
      {state(P::Waiting, false, true), E::DetectionBegan, false, false,
       state(P::Waiting, false, true)},
      {state(P::Detecting), E::DetectionEnded, false, true, state(P::Waiting)},
      {state(P::Waiting), E::DetectionEnded, false, false, state(P::Waiting)},
      {state(P::Waiting), E::ImageWaitEnded, false, true, state(P::Ending)},
      {state(P::Detecting, true), E::ImageWaitEnded, false, true, state(P::Ending, true)},
      {state(P::Idle), E::ImageWaitEnded, false, false, state(P::Idle)},
      // A force: any time in Manual mode, only during the detection in Auto mode.
      {state(P::Waiting), E::ForceAsked, true, true, state(P::Waiting, true)},
      {state(P::Ending), E::ForceAsked, true, true, state(P::Ending, true)},
      {state(P::Detecting), E::ForceAsked, false, true, state(P::Detecting, true)},
      {state(P::Waiting), E::ForceAsked, false, false, state(P::Waiting)},
      {state(P::Ending), E::ForceAsked, false, false, state(P::Ending)},
      {state(P::Idle), E::ForceAsked, true, false, state(P::Idle)},
      // A stop: whenever a thread runs.
      {state(P::Ending, true), E::StopAsked, false, true, state(P::Ending, true, true)},
      {state(P::Idle), E::StopAsked, false, false, state(P::Idle)},
      // The thread clears what it carried out, at its end only.
      {state(P::Ending, true, true), E::ForceDone, false, true, state(P::Ending, false, true)},
      {state(P::Ending, true, true), E::StopDone, false, true, state(P::Ending, true)},
      {state(P::Detecting, true), E::ForceDone, false, false, state(P::Detecting, true)},
      // Its end keeps a request that came too late, for the next start to clear.
      {state(P::Ending, false, true), E::Ended, false, true, state(P::Idle, false, true)},
      {state(P::Waiting), E::Ended, false, false, state(P::Waiting)},
  };
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(testing::Message()
                 << "from " << l_case.m_from << " event " << static_cast<int>(l_case.m_event)
                 << " manual " << l_case.m_manual);
    CaptureState l_state = l_case.m_from;
    EXPECT_EQ(CaptureSession::transition(l_state, l_case.m_event, l_case.m_manual), l_case.m_taken);
    EXPECT_EQ(l_state, l_case.m_to);
  }
}

// The whole life of an Auto capture forced during its detection, as the threads drive it.
TEST(CaptureStateMachine, ForcedAutoCaptureFromStartToEnd) {
  CaptureSession l_session;
  auto l_request = std::make_unique<DeviceCommandRequestStartCapture>();
  l_request->setBiometricPosition(POSITION_LEFT_SLAP);
  const CaptureSettings l_settings = l_session.adopt(std::move(l_request));
  EXPECT_EQ(l_settings.m_captureMode, MODE_AUTO);  // not given: Auto
  EXPECT_EQ(l_settings.m_ledMode, MODE_AUTO);
  EXPECT_EQ(l_settings.m_position, POSITION_LEFT_SLAP);
  const std::vector<std::pair<CaptureEvent, bool>> l_steps = {
      {E::Reset, true},          {E::Started, true},    {E::ForceAsked, false},
      {E::DetectionBegan, true}, {E::ForceAsked, true}, {E::DetectionEnded, true},
      {E::ImageWaitEnded, true}, {E::ForceDone, true},  {E::Ended, true}};
  for (const auto& l_step : l_steps) {
    EXPECT_EQ(l_session.apply(l_step.first), l_step.second) << static_cast<int>(l_step.first);
  }
  EXPECT_EQ(l_session.state(), state(P::Idle));
  EXPECT_TRUE(l_session.view().m_hasRequest);  // the sample of the capture is still to give
  l_session.dropRequest();
  EXPECT_FALSE(l_session.hasRequest());
}

TEST(CaptureStateMachine, ManualModeAcceptsAForceBeforeAnyDetection) {
  CaptureSession l_session;
  auto l_request = std::make_unique<DeviceCommandRequestStartCapture>();
  l_request->setCaptureMode(MODE_MANUAL);
  l_request->setLedMode(MODE_MANUAL);
  l_session.adopt(std::move(l_request));
  ASSERT_TRUE(l_session.apply(E::Started));
  EXPECT_TRUE(l_session.apply(E::ForceAsked));
  EXPECT_TRUE(l_session.view().m_state.waitsForImage());
  EXPECT_TRUE(l_session.view().m_state.asked());
}

}  // namespace
