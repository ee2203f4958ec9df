// Messages of the video and sample channels in memory: one request or one answer each.
#pragma once

#include <string>

class BERObject {
 public:
  BERObject() = default;
  virtual ~BERObject() = default;

  // 0 request, 1 answer; fixed by the derived class.
  int getType() const { return m_type; }
  const std::string& getRequestId() const { return m_requestId; }
  void setRequestId(const std::string& i_requestId) { m_requestId = i_requestId; }

 protected:
  explicit BERObject(int i_type) : m_type(i_type) {}

 private:
  int m_type = -1;
  std::string m_requestId;
};
