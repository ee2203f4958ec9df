// SetLedsState, SetBuzzer, SetCaptureParameters and Subscribe.
#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "DevicePositions.h"

namespace {

// Packs a LED's state for BDS_SetLedState: the lowest two bits hold the lighting (1 on, 2
// blinking), the bits above them the colour (0 red, 1 green, 2 orange). Green without blinking
// gives 1 | (1 << 2) = 5, blinking orange 2 | (2 << 2) = 10, and a disabled LED 0 whatever its
// colour.
unsigned int ledStateWord(const LedState& i_led) {
  if (!i_led.m_enabled) {
    return 0;
  }
  unsigned int l_lighting = i_led.m_blink == SWITCH_ENABLED ? 2u : 1u;
  unsigned int l_colour = 1u;  // green, also for an undefined colour
  if (i_led.m_colour == COLOR_RED) {
    l_colour = 0u;
  } else if (i_led.m_colour == COLOR_ORANGE) {
    l_colour = 2u;
  }
  return l_lighting | (l_colour << 2);
}

}  // namespace

// Applies the entries one by one. One that fails does not undo or prevent the others, so after
// Failed some LEDs may already show their new state.
DeviceResult DeviceObject::setLedsState(const DeviceCommandRequestSetLedsState* i_request) {
  if (!m_connection.isInitialised()) {
    DO_LOG(1, "=== ERROR Set LEDs state while the device state is NOK,  state = %d \n",
           m_connection.state());
    return DeviceResult::NotInitialised;
  }
  const CaptureView l_capture = m_session.view();
  // In Auto mode the capture itself drives the LEDs: startCapture lights the one for the position
  // and captureProcess switches them off, so outside changes are refused while an image is
  // awaited.
  if (l_capture.m_settings.m_ledMode == MODE_AUTO && l_capture.m_state.waitsForImage()) {
    DO_LOG(1, "=== ERROR Set LEDs state while a capture is running and the LEDs mode is Auto \n");
    return DeviceResult::Refused;
  }
  DeviceResult l_result = DeviceResult::Done;
  for (const auto& l_entry : i_request->getLedStates()) {
    int l_index = l_entry.first;
    // An invalid index does not affect the result: a request with nothing but invalid indexes
    // still returns Done.
    if (l_index < 0 || l_index >= static_cast<int>(DO_LED_COUNT)) {
      DO_LOG(1, "=== ERROR Set LEDs state : the LED index %d is invalid, it is ignored.  \n",
             l_index);
      continue;
    }
    unsigned int l_state = ledStateWord(l_entry.second);
    int l_sdk = BDS_SetLedState(m_connection.handle(), static_cast<unsigned int>(l_index), l_state);
    if (l_sdk == 0) {
      DO_LOG(1, "BDS_SetLedState, LED index : %d  LED state : %d \n", l_index,
             static_cast<int>(l_state));
    } else {
      DO_LOG(1, "=== ERROR BDS_SetLedState, ret : %d  LED index : %d  LED state : %d \n", l_sdk,
             l_index, static_cast<int>(l_state));
      // Once set, Failed stays, even if later LEDs succeed.
      l_result = DeviceResult::Failed;
    }
  }
  return l_result;
}

DeviceResult DeviceObject::setBuzzer(const DeviceCommandRequestSetBuzzer* i_request) {
  if (!m_connection.isInitialised()) {
    DO_LOG(1, "=== ERROR Set Buzzer while the device state is NOK,  state = %d \n",
           m_connection.state());
    return DeviceResult::NotInitialised;
  }
  int l_frequency = i_request->getFrequency();
  int l_duration = i_request->getDuration();
  // Checked as int before the casts below: 65537 would turn into 1 as an unsigned short, while the
  // upper limits of 50000 and 1000 both fit.
  if (l_frequency < 1 || l_frequency > 50000 || l_duration < 1 || l_duration > 1000) {
    DO_LOG(1, "=== ERROR Set Buzzer with invalid parameters, frequency : %d  duration : %d \n",
           l_frequency, l_duration);
    return DeviceResult::Refused;
  }
  int l_sdk = m_connection.buzz(static_cast<unsigned short>(l_frequency),
                                static_cast<unsigned short>(l_duration));
  if (l_sdk == 0) {
    DO_LOG(1, "BDS_SetBuzzer, frequency : %d  duration : %d \n", l_frequency, l_duration);
    return DeviceResult::Done;
  }
  // The SDK may accept less than the range above. Its refusal of a value is reported as Refused,
  // like our own, and other errors as Failed.
  if (l_sdk == RC_INVALID_BUZZER_FREQUENCY || l_sdk == RC_INVALID_BUZZER_DURATION) {
    DO_LOG(1, "=== ERROR Set Buzzer with invalid parameters, frequency : %d  duration : %d \n",
           l_frequency, l_duration);
    return DeviceResult::Refused;
  }
  DO_LOG(1, "=== ERROR BDS_SetBuzzer, ret = %d, frequency : %d  duration : %d \n", l_sdk,
         l_frequency, l_duration);
  return DeviceResult::Failed;
}

// Merges the request into the stored parameters: what it does not give keeps its earlier value. A
// request with just the background cancellation followed by one with just the flare cancellation
// leaves both set. The device need not be initialised, since captureProcess reads the values when
// a capture runs.
void DeviceObject::setCaptureParameters(const DeviceCommandRequestSetCaptureParameters* i_request) {
  tessel::Hold l_hold(m_captureParametersMutex);
  DO_LOG(1,
         "Set capture parameters : detection param : %d,  detection mode : %d, background cancel. "
         ": %d, flare cancel. : %d \n",
         i_request->getHasDetectionMode() ? 1 : 0, i_request->getDetectionMode(),
         i_request->getBackgroundCancellation(), i_request->getFlareCancellation());
  if (i_request->getHasDetectionMode()) {
    // The flag and the mode go together: captureProcess uses detection mode 1 as long as the flag
    // is unset.
    m_captureParameters.setHasDetectionMode(true);
    m_captureParameters.setDetectionMode(i_request->getDetectionMode());
  }
  if (i_request->getBackgroundCancellation() != SWITCH_NOT_GIVEN) {
    m_captureParameters.setBackgroundCancellation(i_request->getBackgroundCancellation());
  }
  if (i_request->getFlareCancellation() != SWITCH_NOT_GIVEN) {
    m_captureParameters.setFlareCancellation(i_request->getFlareCancellation());
  }
}

// Replaces the whole subscription, unlike setCaptureParameters, which merges: nothing from an
// earlier request remains.
void DeviceObject::subscribeEvents(const DeviceCommandRequestSubscribe* i_request) {
  DO_LOG(1,
         "Subscribe request : detection : %d, embedded %d, user feedback : %d, embedded %d, "
         "quality : %d, embedded %d, bio bounding boxes : %d,  embedded %d \n",
         i_request->getDetection(), i_request->getDetectionEmbedded(), i_request->getUserFeedback(),
         i_request->getUserFeedbackEmbedded(), i_request->getQuality(),
         i_request->getQualityEmbedded(), i_request->getBioBoundingBoxes(),
         i_request->getBioBoundingBoxesEmbedded());
  // Held during the assignment, so a thread that reads the subscription under this mutex sees the
  // old or the new one, not a mixture.
  tessel::Hold l_hold(m_subscriptionMutex);
  m_subscription = *i_request;
}
