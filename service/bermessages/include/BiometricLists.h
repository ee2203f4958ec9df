// The feedback gathered with a finger image record (messages, qualities, boxes): carried by
// the sample from the device object and by the answer that sends it.
#pragma once

#include <vector>

#include "XMLListRecords.h"

class BiometricLists {
 public:
  std::vector<UserFeedbackMessage>& getMessages() { return m_messages; }
  const std::vector<UserFeedbackMessage>& getMessages() const { return m_messages; }
  void setMessages(const std::vector<UserFeedbackMessage>& i_messages) { m_messages = i_messages; }

  std::vector<BiometricQuality>& getQualities() { return m_qualities; }
  const std::vector<BiometricQuality>& getQualities() const { return m_qualities; }
  void setQualities(const std::vector<BiometricQuality>& i_qualities) { m_qualities = i_qualities; }

  std::vector<BiometricBoundingBox>& getBoundingBoxes() { return m_boundingBoxes; }
  const std::vector<BiometricBoundingBox>& getBoundingBoxes() const { return m_boundingBoxes; }
  void setBoundingBoxes(const std::vector<BiometricBoundingBox>& i_boxes) {
    m_boundingBoxes = i_boxes;
  }

 private:
  std::vector<UserFeedbackMessage> m_messages;
  std::vector<BiometricQuality> m_qualities;
  std::vector<BiometricBoundingBox> m_boundingBoxes;
};
