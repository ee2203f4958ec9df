// A GetSample or GetFrame request as received on the video or sample channel.
#pragma once

#include "BERObject.h"

enum { BER_REQUEST_GET_SAMPLE = 0, BER_REQUEST_GET_FRAME = 1 };

class BERRequest : public BERObject {
 public:
  BERRequest() : BERObject(0) {}

  int getRequestCode() const { return m_requestCode; }
  void setRequestCode(int i_requestCode) { m_requestCode = i_requestCode; }

 private:
  int m_requestCode = -1;
};
