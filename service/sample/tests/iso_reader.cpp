/*
 * Passes a written record to a Python script and turns the script's text output into maps the
 * tests can compare. The bytes go through a file in the test's own directory; each output line
 * starts with a word that selects where its name=value fields are stored. The two sums let the
 * data be compared without being printed.
 */
#include "iso_reader.h"

#include "test_env.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Reads the rest of a line, skipping items without '='; "count=2" becomes the entry count with
// value 2.
std::map<std::string, unsigned long long> parseFields(std::istringstream& io_line) {
  std::map<std::string, unsigned long long> l_fields;
  std::string l_item;
  while (io_line >> l_item) {
    const size_t l_eq = l_item.find('=');
    if (l_eq == std::string::npos) continue;
    l_fields[l_item.substr(0, l_eq)] = std::stoull(l_item.substr(l_eq + 1));
  }
  return l_fields;
}

}  // namespace

IsoReading readIsoRecord(const unsigned char* i_data, size_t i_length) {
  IsoReading l_reading;
  const std::string l_path = dravik_test::processDir() + "/record.iso";
  {
    // The inner scope closes the file, so its bytes are flushed before the script opens it.
    std::ofstream l_out(l_path, std::ios::binary | std::ios::trunc);
    l_out.write(reinterpret_cast<const char*>(i_data), std::streamsize(i_length));
  }
  const std::string l_command = "/usr/bin/python3 '" ISO_READER_SCRIPT "' '" + l_path + "'";
  FILE* l_pipe = popen(l_command.c_str(), "r");
  if (!l_pipe) {
    l_reading.m_error = "cannot run the reader";
    return l_reading;
  }
  char l_buffer[4096];
  while (fgets(l_buffer, sizeof l_buffer, l_pipe)) {
    std::istringstream l_line(l_buffer);
    std::string l_kind;
    l_line >> l_kind;
    if (l_kind == "header") {
      l_reading.m_header = parseFields(l_line);
    } else if (l_kind == "view") {
      l_reading.m_views.push_back(parseFields(l_line));
    } else if (l_kind == "ok") {
      l_reading.m_ok = true;
    } else if (l_kind == "error") {
      l_reading.m_error = l_buffer;
    }
  }
  // A non-zero exit status overrides an "ok" line already read.
  if (pclose(l_pipe) != 0) l_reading.m_ok = false;
  return l_reading;
}

unsigned long long byteSum(const unsigned char* i_data, size_t i_length) {
  unsigned long long l_sum = 0;
  for (size_t l_i = 0; l_i < i_length; ++l_i) l_sum += i_data[l_i];
  return l_sum;
}

// Weights start at 1, so order matters: bytes 1, 2 give 5 and 2, 1 give 4, while byteSum gives 3
// for both.
unsigned long long weightedSum(const unsigned char* i_data, size_t i_length) {
  unsigned long long l_sum = 0;
  for (size_t l_i = 0; l_i < i_length; ++l_i) l_sum += (l_i + 1) * i_data[l_i];
  return l_sum;
}
