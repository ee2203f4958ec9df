// Events the service raises on the XML server connection.
#pragma once

#include "XMLListRecords.h"
#include "XMLObject.h"

#include <string>
#include <vector>

// Carries the sample's URI as text, not the sample itself. The string is empty until it is set.
class DeviceEventRequestCaptureComplete : public XMLObject {
 public:
  DeviceEventRequestCaptureComplete() : XMLObject(XML_TYPE_EVENT_REQUEST_CAPTURE_COMPLETE) {}

  const std::string& getSampleURI() const { return m_sampleURI; }
  void setSampleURI(const std::string& i_value) { m_sampleURI = i_value; }

 private:
  std::string m_sampleURI;
};

// Written only: the service never raises it, since the scanner offers no detection events.
class DeviceEventRequestDetection : public XMLObject {
 public:
  DeviceEventRequestDetection() : XMLObject(XML_TYPE_EVENT_REQUEST_DETECTION) {}

  bool getDetected() const { return m_detected; }
  void setDetected(bool i_value) { m_detected = i_value; }

 private:
  bool m_detected = false;
};

// One event can carry several messages. They keep the order of the list, and a new object has
// none.
class DeviceEventRequestUserFeedback : public XMLObject {
 public:
  DeviceEventRequestUserFeedback() : XMLObject(XML_TYPE_EVENT_REQUEST_USER_FEEDBACK) {}

  // Returns a reference to the member, not a copy: it must not outlive the event, and a later
  // setMessages changes what it shows.
  const std::vector<UserFeedbackMessage>& getMessages() const { return m_messages; }
  void setMessages(const std::vector<UserFeedbackMessage>& i_value) { m_messages = i_value; }

 private:
  std::vector<UserFeedbackMessage> m_messages;
};

// The records sit in a plain list, so two entries for the same position would both be kept;
// nothing is merged or sorted.
class DeviceEventRequestQuality : public XMLObject {
 public:
  DeviceEventRequestQuality() : XMLObject(XML_TYPE_EVENT_REQUEST_QUALITY) {}

  const std::vector<BiometricQuality>& getQualities() const { return m_qualities; }
  // Replaces the earlier list as a whole, so a caller has to pass all the qualities of the event
  // at once.
  void setQualities(const std::vector<BiometricQuality>& i_value) { m_qualities = i_value; }

 private:
  std::vector<BiometricQuality> m_qualities;
};

class DeviceEventRequestBioBoundingBoxes : public XMLObject {
 public:
  DeviceEventRequestBioBoundingBoxes() : XMLObject(XML_TYPE_EVENT_REQUEST_BIO_BOUNDING_BOXES) {}

  const std::vector<BiometricBoundingBox>& getBoundingBoxes() const { return m_boundingBoxes; }
  // The boxes are copied in, so the caller's vector may change or go away afterwards.
  void setBoundingBoxes(const std::vector<BiometricBoundingBox>& i_value) {
    m_boundingBoxes = i_value;
  }

 private:
  std::vector<BiometricBoundingBox> m_boundingBoxes;
};
