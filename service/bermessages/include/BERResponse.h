// An answer of the video or sample channel. The record bytes are borrowed (usually from a
// BiometricSample): the answer never frees them, so they must outlive its serialisation.
#pragma once

#include "BERObject.h"
#include "BiometricLists.h"
#include "XMLCodes.h"

class BERResponse : public BERObject, public BiometricLists {
 public:
  BERResponse() : BERObject(1) {}

  int getReturnCode() const { return m_returnCode; }
  void setReturnCode(int i_returnCode) { m_returnCode = i_returnCode; }
  int getFailureReason() const { return m_failureReason; }
  void setFailureReason(int i_failureReason) { m_failureReason = i_failureReason; }
  int getFormat() const { return m_format; }
  void setFormat(int i_format) { m_format = i_format; }

  const unsigned char* getData() const { return m_data; }
  int getDataLength() const { return m_dataLength; }
  void setData(const unsigned char* i_data, int i_length) {
    m_data = i_data;
    m_dataLength = i_length;
  }

 private:
  int m_returnCode = RETURN_VALUE_SUCCESS;
  int m_failureReason = FAILURE_REASON_SUCCESS;
  int m_format = FORMAT_ISO_IEC_19794_4_2005;  // key of the codec's format table
  const unsigned char* m_data = nullptr;
  int m_dataLength = 0;
};
