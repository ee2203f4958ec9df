// One finger image record with the feedback gathered with it, on its way from the device
// object to an answer. The destructor does not free the record: whoever deletes the sample
// first releases m_data with free(), the allocator of the record writer.
#pragma once

#include "BiometricLists.h"

#include <cstdlib>
#include <memory>

class BiometricSample : public BiometricLists {
 public:
  BiometricSample() = default;
  virtual ~BiometricSample() = default;

  int getFormat() const { return m_format; }
  void setFormat(int i_format) { m_format = i_format; }

  unsigned char* getData() const { return m_data; }
  int getLength() const { return m_length; }
  void setData(unsigned char* i_data, int i_length) {
    m_data = i_data;
    m_length = i_length;
  }

 private:
  int m_format = 0;
  unsigned char* m_data = nullptr;
  int m_length = 0;
};

// Owns a sample together with its record.
struct BiometricSampleFree {
  void operator()(BiometricSample* i_sample) const {
    free(i_sample->getData());
    delete i_sample;
  }
};
using BiometricSamplePtr = std::unique_ptr<BiometricSample, BiometricSampleFree>;
