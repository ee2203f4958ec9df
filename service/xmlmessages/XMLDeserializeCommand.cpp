// Reading the commands of a DeviceCommandRequest. Only the first command element counts.
#include "XMLMessages.h"

#include "DeviceCommandRequest.h"
#include "XMLIntText.h"
#include "XMLLog.h"
#include "XPathQuery.h"

#include <climits>
#include <memory>

namespace {

// The root element's path; requestId is an attribute of this element, not of the command below it.
const char* const g_s_commandPath = "/DeviceCommandRequest";

// An optional format identifier: absent leaves *io_value; present must be 1 to INT_MAX - 1.
bool readFormatId(xmlNodePtr i_node, const char* i_name, int* io_value) {
  std::string l_text;
  if (!getAttribute(i_node, i_name, &l_text)) return true;
  // Text after the digits is dropped, so "12px" reads as 12, and a text without digits reads as 0
  // and is refused below.
  const int l_value = leadingDigitsToInt(l_text);
  // INT_MAX and INT_MIN are what leadingDigitsToInt returns for a number out of range, so a
  // genuine 2147483647 can't be told from an overflow and is refused with it.
  if (l_value == INT_MAX || l_value == INT_MIN || l_value < 1) return false;
  *io_value = l_value;
  return true;
}

// An optional ModeType: absent leaves *io_mode.
bool readMode(xmlNodePtr i_node, const char* i_name, int* io_mode) {
  std::string l_text;
  if (!getAttribute(i_node, i_name, &l_text)) return true;
  if (l_text == "Auto")
    *io_mode = MODE_AUTO;
  else if (l_text == "Manual")
    *io_mode = MODE_MANUAL;
  else
    return false;
  return true;
}

// For an attribute that must be there: false when it is absent, has no digits or is out of the int
// range. Callers use *o_value only after true. "-5" and "7x" read as -5 and 7.
bool readStreamInt(xmlNodePtr i_node, const char* i_name, int* o_value) {
  std::string l_text;
  return getAttribute(i_node, i_name, &l_text) && streamToInt(l_text, o_value);
}

// Just the exact text "true" counts. An absent attribute, "1" and "TRUE" are all false, so callers
// can't tell a missing flag from one switched off.
bool isTrue(xmlNodePtr i_node, const char* i_name) {
  std::string l_text;
  return getAttribute(i_node, i_name, &l_text) && l_text == "true";
}

}  // namespace

// Picks the command class by the path of the root's first child element. Commands read here for
// their requestId alone share the exit at the end; the others go to a method of their own, which
// reads the requestId itself. The caller owns the returned object; nullptr means no command, an
// unknown one or one whose content was refused.
XMLObject* XMLMessages::deserializeDeviceCommandRequest(XPathQuery& i_query, _xmlNode* i_root) {
  const xmlNodePtr l_command = xmlFirstElementChild(i_root);
  if (!l_command) return nullptr;
  const std::string l_path = nodePath(l_command);
  std::unique_ptr<XMLObject> l_plain;
  if (l_path == "/DeviceCommandRequest/StartCapture") return deserializeStartCapture(i_query);
  if (l_path == "/DeviceCommandRequest/StopCapture")
    l_plain.reset(new DeviceCommandRequestStopCapture());
  else if (l_path == "/DeviceCommandRequest/ForceCapture")
    l_plain.reset(new DeviceCommandRequestForceCapture());
  else if (l_path == "/DeviceCommandRequest/RunningDeviceInfo")
    l_plain.reset(new DeviceCommandRequestGetInformation());
  else if (l_path == "/DeviceCommandRequest/ReCalibrateDevice")
    l_plain.reset(new DeviceCommandRequestCalibrateDevice());
  else if (l_path == "/DeviceCommandRequest/Subscribe")
    return deserializeSubscribe(i_query);
  else if (l_path == "/DeviceCommandRequest/SetCaptureParameters")
    return deserializeSetCaptureParameters(i_query);
  else if (l_path == "/DeviceCommandRequest/SetLedsState")
    return deserializeSetLedsState(i_query);
  else if (l_path == "/DeviceCommandRequest/SetBuzzer")
    return deserializeSetBuzzer(i_query);
  if (!l_plain) {
    XML_LOG("XMLMessages::deserializeDeviceCommandRequest", "=== ERROR Unknown command .... \n");
    return nullptr;
  }
  // The object is released to the caller only once it has its requestId; otherwise l_plain deletes
  // it on return.
  return deserializeRequestId(i_query, l_plain.get()) ? l_plain.release() : nullptr;
}

// Without the attribute the message stays untouched, and the calling method then gives up the
// whole command.
bool XMLMessages::deserializeRequestId(XPathQuery& i_query, XMLObject* io_message) {
  std::string l_requestId;
  if (!getAttribute(i_query.single(g_s_commandPath), "requestId", &l_requestId)) return false;
  io_message->setRequestId(l_requestId);
  return true;
}

// The command is filled inside a unique_ptr, so that an early return deletes the half-filled
// object. biometricPosition, allowManualCapture and requestId must be present; the rest may be
// left out, but a given value that can't be read refuses the whole command.
XMLObject* XMLMessages::deserializeStartCapture(XPathQuery& i_query) {
  const xmlNodePtr l_node = i_query.single("/DeviceCommandRequest/StartCapture");
  if (!l_node) return nullptr;
  std::unique_ptr<DeviceCommandRequestStartCapture> l_command(
      new DeviceCommandRequestStartCapture());
  std::string l_text;
  if (!getAttribute(l_node, "biometricPosition", &l_text)) return nullptr;
  const auto l_position = m_positionCodes.find(l_text);
  if (l_position == m_positionCodes.end()) return nullptr;
  l_command->setBiometricPosition(l_position->second);

  if (!getAttribute(l_node, "allowManualCapture", &l_text)) return nullptr;
  // Unlike with isTrue, another text refuses the command instead of counting as false.
  if (l_text != "true" && l_text != "false") return nullptr;
  l_command->setAllowManualCapture(l_text == "true");

  // Each optional value starts from the command's own default, so writing l_value back after an
  // absent attribute changes nothing. It must be reloaded before each such read, as it still holds
  // the previous attribute's value.
  int l_value = l_command->getVideoFormatId();
  if (!readFormatId(l_node, "videoFormatId", &l_value)) return nullptr;
  l_command->setVideoFormatId(l_value);
  l_value = l_command->getSampleFormatId();
  if (!readFormatId(l_node, "sampleFormatId", &l_value)) return nullptr;
  l_command->setSampleFormatId(l_value);

  l_value = l_command->getCaptureMode();
  if (!readMode(l_node, "captureMode", &l_value)) return nullptr;
  l_command->setCaptureMode(l_value);
  l_value = l_command->getLedMode();
  if (!readMode(l_node, "ledMode", &l_value)) return nullptr;
  l_command->setLedMode(l_value);

  // Presence is recorded apart from the number. Zero and negative numbers pass here; a text
  // without digits refuses the command.
  if (getAttribute(l_node, "captureTimeout", &l_text)) {
    l_command->setHasCaptureTimeout(true);
    if (!streamToInt(l_text, &l_value)) return nullptr;
    l_command->setCaptureTimeout(l_value);
  }

  if (!deserializeRequestId(i_query, l_command.get())) return nullptr;

  const XPathNodes l_missing(
      i_query.context(), "/DeviceCommandRequest/StartCapture/MissingBiometrics/MissingBiometric");
  // Stays empty without MissingBiometric elements and is handed over all the same. Repeated
  // positions are kept.
  std::vector<int> l_missingPositions;
  for (int l_i = 0; l_i < l_missing.count(); ++l_i) {
    if (!getAttribute(l_missing.node(l_i), "biometricPosition", &l_text)) return nullptr;
    const auto l_code = m_positionCodes.find(l_text);
    if (l_code == m_positionCodes.end()) return nullptr;
    l_missingPositions.push_back(l_code->second);
  }
  l_command->setMissingBiometrics(l_missingPositions);
  return l_command.release();
}

// An unknown category is logged and skipped while the other events still count, so a Subscribe
// without one known event still yields a command.
XMLObject* XMLMessages::deserializeSubscribe(XPathQuery& i_query) {
  std::unique_ptr<DeviceCommandRequestSubscribe> l_command(new DeviceCommandRequestSubscribe());
  if (!deserializeRequestId(i_query, l_command.get())) return nullptr;
  const XPathNodes l_events(i_query.context(), "/DeviceCommandRequest/Subscribe/Event");
  for (int l_i = 0; l_i < l_events.count(); ++l_i) {
    const xmlNodePtr l_event = l_events.node(l_i);
    const bool l_embedded = isTrue(l_event, "embeddedEvent");
    // Declared inside the loop so that an event without the attribute ends in the unknown branch,
    // not under the previous event's category.
    std::string l_category;
    getAttribute(l_event, "eventCategory", &l_category);
    if (l_category == "Detection") {
      l_command->setDetection(true);
      l_command->setDetectionEmbedded(l_embedded);
    } else if (l_category == "UserFeedback") {
      l_command->setUserFeedback(true);
      l_command->setUserFeedbackEmbedded(l_embedded);
    } else if (l_category == "Quality") {
      l_command->setQuality(true);
      l_command->setQualityEmbedded(l_embedded);
    } else if (l_category == "BiometricBoundingBoxes") {
      l_command->setBioBoundingBoxes(true);
      l_command->setBioBoundingBoxesEmbedded(l_embedded);
    } else {
      XML_LOG("XMLMessages::deserializeSubscribe", "=== ERROR Unknown event subscribed : %s \n",
              l_category.c_str());
    }
  }
  return l_command.release();
}

XMLObject* XMLMessages::deserializeSetCaptureParameters(XPathQuery& i_query) {
  std::unique_ptr<DeviceCommandRequestSetCaptureParameters> l_command(
      new DeviceCommandRequestSetCaptureParameters());
  if (!deserializeRequestId(i_query, l_command.get())) return nullptr;
  const xmlNodePtr l_mode =
      i_query.single("/DeviceCommandRequest/SetCaptureParameters/DetectionMode");
  // The element is optional, but once it is there its number must be readable.
  if (l_mode) {
    l_command->setHasDetectionMode(true);
    int l_value;
    if (!readStreamInt(l_mode, "detectionMode", &l_value)) return nullptr;
    l_command->setDetectionMode(l_value);
  }
  const XPathNodes l_processes(i_query.context(),
                               "/DeviceCommandRequest/SetCaptureParameters/Processes/Process");
  for (int l_i = 0; l_i < l_processes.count(); ++l_i) {
    const xmlNodePtr l_process = l_processes.node(l_i);
    // A process named without enabled="true" is switched off explicitly; one that is not named
    // keeps the command's default.
    const int l_switch = isTrue(l_process, "enabled") ? SWITCH_ENABLED : SWITCH_DISABLED;
    std::string l_type;
    getAttribute(l_process, "type", &l_type);
    if (l_type == "backgroundCancellation")
      l_command->setBackgroundCancellation(l_switch);
    else if (l_type == "flareCancellation")
      l_command->setFlareCancellation(l_switch);
    else
      XML_LOG("XMLMessages::deserializeSetCaptureParameters", "=== ERROR Unknown process : %s \n",
              l_type.c_str());
  }
  return l_command.release();
}

// The states are gathered in a local map and handed over together. One unreadable ledIndex, or an
// unknown colour on an enabled LED, refuses the whole command.
XMLObject* XMLMessages::deserializeSetLedsState(XPathQuery& i_query) {
  std::unique_ptr<DeviceCommandRequestSetLedsState> l_command(
      new DeviceCommandRequestSetLedsState());
  if (!deserializeRequestId(i_query, l_command.get())) return nullptr;
  const XPathNodes l_leds(i_query.context(), "/DeviceCommandRequest/SetLedsState/LedState");
  std::map<int, LedState> l_states;
  for (int l_i = 0; l_i < l_leds.count(); ++l_i) {
    const xmlNodePtr l_led = l_leds.node(l_i);
    int l_index;
    if (!readStreamInt(l_led, "ledIndex", &l_index)) return nullptr;
    LedState l_state{isTrue(l_led, "ledEnabled"), COLOR_UNDEFINED, SWITCH_NOT_GIVEN};
    std::string l_text;
    // Colour and blinking are read only for an LED being switched on: with ledEnabled="false" even
    // an unknown ledColor is accepted and the colour stays COLOR_UNDEFINED.
    if (l_state.m_enabled && getAttribute(l_led, "ledColor", &l_text)) {
      const auto l_colour = m_colourCodes.find(l_text);
      if (l_colour == m_colourCodes.end()) return nullptr;
      l_state.m_colour = l_colour->second;
    }
    // An unknown blink text counts as not given, where an unknown colour refuses the command.
    if (l_state.m_enabled && getAttribute(l_led, "ledBlink", &l_text))
      l_state.m_blink = l_text == "true"    ? SWITCH_ENABLED
                        : l_text == "false" ? SWITCH_DISABLED
                                            : SWITCH_NOT_GIVEN;
    l_states.emplace(l_index, l_state);  // of two states for one LED the first counts
  }
  l_command->setLedStates(l_states);
  return l_command.release();
}

XMLObject* XMLMessages::deserializeSetBuzzer(XPathQuery& i_query) {
  std::unique_ptr<DeviceCommandRequestSetBuzzer> l_command(new DeviceCommandRequestSetBuzzer());
  if (!deserializeRequestId(i_query, l_command.get())) return nullptr;
  const xmlNodePtr l_node = i_query.single("/DeviceCommandRequest/SetBuzzer");
  int l_frequency;
  int l_duration;
  // Both numbers must be readable before either is set.
  if (!readStreamInt(l_node, "frequency", &l_frequency) ||
      !readStreamInt(l_node, "duration", &l_duration))
    return nullptr;
  l_command->setFrequency(l_frequency);
  l_command->setDuration(l_duration);
  return l_command.release();
}
