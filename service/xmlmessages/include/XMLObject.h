// Root of the Device Manager message classes. The integer type code, not the class, is what the
// service switches on; it is fixed by the derived class's constructor.
#pragma once

#include "XMLCodes.h"

#include <string>

class XMLObject {
 public:
  XMLObject() = default;
  virtual ~XMLObject() = default;

  int getType() const { return m_type; }
  const std::string& getRequestId() const { return m_requestId; }
  void setRequestId(const std::string& i_requestId) { m_requestId = i_requestId; }

 protected:
  explicit XMLObject(int i_type) : m_type(i_type) {}

 private:
  int m_type = -1;
  std::string m_requestId;
};

// Base of every answer that carries a Return element.
class ReturnResponse : public XMLObject {
 public:
  int getReturnValue() const { return m_returnValue; }
  void setReturnValue(int i_returnValue) { m_returnValue = i_returnValue; }
  int getFailureReason() const { return m_failureReason; }
  void setFailureReason(int i_failureReason) { m_failureReason = i_failureReason; }

 protected:
  explicit ReturnResponse(int i_type) : XMLObject(i_type) {}

 private:
  int m_returnValue = RETURN_VALUE_SUCCESS;
  int m_failureReason = FAILURE_REASON_SUCCESS;
};
