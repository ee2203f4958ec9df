// Runs the independent record reader (iso_record_reader.py) on a written record.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct IsoReading {
  bool m_ok = false;
  std::string m_error;
  std::map<std::string, unsigned long long> m_header;
  std::vector<std::map<std::string, unsigned long long>> m_views;
};

IsoReading readIsoRecord(const unsigned char* i_data, size_t i_length);

// The checksums the reader prints for a view's data: plain byte sum and position-weighted sum.
unsigned long long byteSum(const unsigned char* i_data, size_t i_length);
unsigned long long weightedSum(const unsigned char* i_data, size_t i_length);
