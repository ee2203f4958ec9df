// One finger image record with the feedback gathered with it, on its way from the device
// object to an answer. The destructor does not free the record: whoever deletes the sample
// first releases m_data with free(), the allocator of the record writer.
#pragma once

#include <vector>

#include "XMLListRecords.h"

class BiometricSample {
 public:
  BiometricSample() = default;
  virtual ~BiometricSample() = default;

  std::vector<UserFeedbackMessage>& getMessages() { return m_messages; }
  const std::vector<UserFeedbackMessage>& getMessages() const { return m_messages; }
  void setMessages(const std::vector<UserFeedbackMessage>& i_messages) { m_messages = i_messages; }

  std::vector<BiometricQuality>& getQualities() { return m_qualities; }
  const std::vector<BiometricQuality>& getQualities() const { return m_qualities; }
  void setQualities(const std::vector<BiometricQuality>& i_qualities) { m_qualities = i_qualities; }

  std::vector<BiometricBoundingBox>& getBoundingBoxes() { return m_boundingBoxes; }
  const std::vector<BiometricBoundingBox>& getBoundingBoxes() const { return m_boundingBoxes; }
  void setBoundingBoxes(const std::vector<BiometricBoundingBox>& i_boxes) { m_boundingBoxes = i_boxes; }

  int getFormat() const { return m_format; }
  void setFormat(int i_format) { m_format = i_format; }

  unsigned char* getData() const { return m_data; }
  int getLength() const { return m_length; }
  void setData(unsigned char* i_data, int i_length) {
    m_data = i_data;
    m_length = i_length;
  }

 private:
  std::vector<UserFeedbackMessage> m_messages;
  std::vector<BiometricQuality> m_qualities;
  std::vector<BiometricBoundingBox> m_boundingBoxes;
  int m_format = 0;
  unsigned char* m_data = nullptr;
  int m_length = 0;
};
