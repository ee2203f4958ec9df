// Commands the Device Manager sends on the XML server connection.
#pragma once

#include "XMLListRecords.h"
#include "XMLObject.h"

#include <map>
#include <vector>

// Carries the options of one capture. Absent options are marked in different ways: a zero
// identifier, a separate flag for the timeout and MODE_NOT_GIVEN for the two modes. The setters
// store what they get, without checks and without touching other fields.
class DeviceCommandRequestStartCapture : public XMLObject {
 public:
  // The type code is fixed at construction, here and in the other commands below, so a message
  // cannot be created without its kind.
  DeviceCommandRequestStartCapture() : XMLObject(XML_TYPE_COMMAND_START_CAPTURE) {}

  int getBiometricPosition() const { return m_biometricPosition; }
  void setBiometricPosition(int i_value) { m_biometricPosition = i_value; }
  bool getAllowManualCapture() const { return m_allowManualCapture; }
  void setAllowManualCapture(bool i_value) { m_allowManualCapture = i_value; }
  // Position codes, in document order.
  const std::vector<int>& getMissingBiometrics() const { return m_missingBiometrics; }
  // Replaces the whole list instead of adding to it; order and duplicates are kept.
  void setMissingBiometrics(const std::vector<int>& i_value) { m_missingBiometrics = i_value; }
  // 0: not given.
  int getSampleFormatId() const { return m_sampleFormatId; }
  void setSampleFormatId(int i_value) { m_sampleFormatId = i_value; }
  int getVideoFormatId() const { return m_videoFormatId; }
  void setVideoFormatId(int i_value) { m_videoFormatId = i_value; }
  // Tells a timeout of 0 that was given from one that was not, so read it before
  // getCaptureTimeout. setCaptureTimeout does not raise it: after setCaptureTimeout(5000) alone,
  // this still returns false, and both setters are needed.
  bool getHasCaptureTimeout() const { return m_hasCaptureTimeout; }
  void setHasCaptureTimeout(bool i_value) { m_hasCaptureTimeout = i_value; }
  int getCaptureTimeout() const { return m_captureTimeout; }
  void setCaptureTimeout(int i_value) { m_captureTimeout = i_value; }
  // ModeType codes; MODE_NOT_GIVEN when absent.
  int getCaptureMode() const { return m_captureMode; }
  void setCaptureMode(int i_value) { m_captureMode = i_value; }
  int getLedMode() const { return m_ledMode; }
  void setLedMode(int i_value) { m_ledMode = i_value; }

 private:
  int m_biometricPosition = 0;
  bool m_allowManualCapture = false;
  std::vector<int> m_missingBiometrics;
  int m_sampleFormatId = 0;
  int m_videoFormatId = 0;
  bool m_hasCaptureTimeout = false;
  int m_captureTimeout = 0;
  // Both modes start as not given, so a command that names neither is not mistaken for one that
  // asks for a particular mode.
  int m_captureMode = MODE_NOT_GIVEN;
  int m_ledMode = MODE_NOT_GIVEN;
};

// Has no fields of its own: the type code passed to the base says everything about the command.
class DeviceCommandRequestForceCapture : public XMLObject {
 public:
  DeviceCommandRequestForceCapture() : XMLObject(XML_TYPE_COMMAND_FORCE_CAPTURE) {}
};

// Differs from the force command by its class and type code alone.
class DeviceCommandRequestStopCapture : public XMLObject {
 public:
  DeviceCommandRequestStopCapture() : XMLObject(XML_TYPE_COMMAND_STOP_CAPTURE) {}
};

// Holds four pairs of flags, one plain and one embedded for each kind of event. The two flags of a
// pair are independent: setting the embedded one leaves the plain one as it was. A new object has
// all eight false.
class DeviceCommandRequestSubscribe : public XMLObject {
 public:
  DeviceCommandRequestSubscribe() : XMLObject(XML_TYPE_COMMAND_SUBSCRIBE) {}
  // Declared because the class defines its own assignment. Unlike that assignment, copy
  // construction also copies the base, so the new object starts with the source's type and request
  // identifier.
  DeviceCommandRequestSubscribe(const DeviceCommandRequestSubscribe&) = default;

  // Takes over the subscription only: the type and the request identifier stay.
  DeviceCommandRequestSubscribe& operator=(const DeviceCommandRequestSubscribe& i_other) {
    // The base assignment is deliberately not called, so the flags are copied one by one. A flag
    // added to the class must be added here too, or assignment would silently keep the old value.
    // If the target has quality false and the source true, the target ends with true but keeps its
    // own request identifier. Assigning an object to itself changes nothing.
    m_detection = i_other.m_detection;
    m_detectionEmbedded = i_other.m_detectionEmbedded;
    m_userFeedback = i_other.m_userFeedback;
    m_userFeedbackEmbedded = i_other.m_userFeedbackEmbedded;
    m_quality = i_other.m_quality;
    m_qualityEmbedded = i_other.m_qualityEmbedded;
    m_bioBoundingBoxes = i_other.m_bioBoundingBoxes;
    m_bioBoundingBoxesEmbedded = i_other.m_bioBoundingBoxesEmbedded;
    return *this;
  }

  bool getDetection() const { return m_detection; }
  void setDetection(bool i_value) { m_detection = i_value; }
  bool getDetectionEmbedded() const { return m_detectionEmbedded; }
  void setDetectionEmbedded(bool i_value) { m_detectionEmbedded = i_value; }
  bool getUserFeedback() const { return m_userFeedback; }
  void setUserFeedback(bool i_value) { m_userFeedback = i_value; }
  bool getUserFeedbackEmbedded() const { return m_userFeedbackEmbedded; }
  void setUserFeedbackEmbedded(bool i_value) { m_userFeedbackEmbedded = i_value; }
  bool getQuality() const { return m_quality; }
  void setQuality(bool i_value) { m_quality = i_value; }
  bool getQualityEmbedded() const { return m_qualityEmbedded; }
  void setQualityEmbedded(bool i_value) { m_qualityEmbedded = i_value; }
  bool getBioBoundingBoxes() const { return m_bioBoundingBoxes; }
  void setBioBoundingBoxes(bool i_value) { m_bioBoundingBoxes = i_value; }
  bool getBioBoundingBoxesEmbedded() const { return m_bioBoundingBoxesEmbedded; }
  void setBioBoundingBoxesEmbedded(bool i_value) { m_bioBoundingBoxesEmbedded = i_value; }

 private:
  bool m_detection = false;
  bool m_detectionEmbedded = false;
  bool m_userFeedback = false;
  bool m_userFeedbackEmbedded = false;
  bool m_quality = false;
  bool m_qualityEmbedded = false;
  bool m_bioBoundingBoxes = false;
  bool m_bioBoundingBoxesEmbedded = false;
};

class DeviceCommandRequestGetInformation : public XMLObject {
 public:
  DeviceCommandRequestGetInformation() : XMLObject(XML_TYPE_COMMAND_GET_INFORMATION) {}
};

// Carries three optional settings. The detection mode is marked as given by a flag of its own,
// while the two cancellations hold that state in their value.
class DeviceCommandRequestSetCaptureParameters : public XMLObject {
 public:
  DeviceCommandRequestSetCaptureParameters() : XMLObject(XML_TYPE_COMMAND_SET_CAPTURE_PARAMETERS) {}

  // Check this before getDetectionMode, which returns 0 when nothing was stored. setDetectionMode
  // does not raise the flag, so both must be set.
  bool getHasDetectionMode() const { return m_hasDetectionMode; }
  void setHasDetectionMode(bool i_value) { m_hasDetectionMode = i_value; }
  int getDetectionMode() const { return m_detectionMode; }
  void setDetectionMode(int i_value) { m_detectionMode = i_value; }
  // SWITCH_NOT_GIVEN, SWITCH_DISABLED or SWITCH_ENABLED.
  int getBackgroundCancellation() const { return m_backgroundCancellation; }
  void setBackgroundCancellation(int i_value) { m_backgroundCancellation = i_value; }
  int getFlareCancellation() const { return m_flareCancellation; }
  void setFlareCancellation(int i_value) { m_flareCancellation = i_value; }

 private:
  bool m_hasDetectionMode = false;
  int m_detectionMode = 0;
  // Not given is a state apart from disabled, so a command that omits a switch can be told from
  // one that turns it off.
  int m_backgroundCancellation = SWITCH_NOT_GIVEN;
  int m_flareCancellation = SWITCH_NOT_GIVEN;
};

// Carries no settings; the type code is the whole request.
class DeviceCommandRequestCalibrateDevice : public XMLObject {
 public:
  DeviceCommandRequestCalibrateDevice() : XMLObject(XML_TYPE_COMMAND_CALIBRATE_DEVICE) {}
};

class DeviceCommandRequestSetLedsState : public XMLObject {
 public:
  DeviceCommandRequestSetLedsState() : XMLObject(XML_TYPE_COMMAND_SET_LEDS_STATE) {}

  // By LED index.
  const std::map<int, LedState>& getLedStates() const { return m_ledStates; }
  // Replaces the whole map, so nothing is merged with earlier states: after a map with LEDs 0 and
  // 1, setting one with LED 2 leaves just LED 2. The key allows one state per index, and iteration
  // runs in ascending index order.
  void setLedStates(const std::map<int, LedState>& i_value) { m_ledStates = i_value; }

 private:
  std::map<int, LedState> m_ledStates;
};

class DeviceCommandRequestSetBuzzer : public XMLObject {
 public:
  DeviceCommandRequestSetBuzzer() : XMLObject(XML_TYPE_COMMAND_SET_BUZZER) {}

  // As sent; no range check.
  int getFrequency() const { return m_frequency; }
  void setFrequency(int i_value) { m_frequency = i_value; }
  int getDuration() const { return m_duration; }
  void setDuration(int i_value) { m_duration = i_value; }

 private:
  // Both values start at 0 and have no flag beside them, so a 0 that was sent looks the same as a
  // value that was not set.
  int m_frequency = 0;
  int m_duration = 0;
};
