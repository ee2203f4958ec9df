/*
 * Passes work from the C++ tests to a Python script and brings its printed output back as text.
 * run builds the shell command, collects everything the script prints and marks a failed exit.
 * oracleDecode hands its bytes over through a file, while oracleRequests splits the output into
 * names and hex strings that fromHex turns into bytes.
 */
#include "ber_oracle.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "test_env.h"

namespace {

std::string run(const std::string& i_arguments) {
  const std::string l_command = "/usr/bin/python3 '" BER_ORACLE_SCRIPT "' " + i_arguments + " 2>&1";
  FILE* l_pipe = popen(l_command.c_str(), "r");
  if (!l_pipe) return "cannot run the oracle";
  std::string l_output;
  char l_buffer[4096];
  size_t l_read;
  while ((l_read = fread(l_buffer, 1, sizeof l_buffer, l_pipe)) > 0)
    l_output.append(l_buffer, l_read);
  // A non-zero exit adds a line that no expected dump contains, so a failed script cannot compare
  // as equal.
  if (pclose(l_pipe) != 0) l_output += "oracle failed\n";
  return l_output;
}

}  // namespace

std::string oracleDecode(const unsigned char* i_data, int i_length) {
  const std::string l_path = dravik_test::processDir() + "/answer.der";
  {
    // The inner scope closes the stream, so the bytes are on disk before the script opens the
    // file.
    std::ofstream l_out(l_path, std::ios::binary | std::ios::trunc);
    l_out.write(reinterpret_cast<const char*>(i_data), i_length);
  }
  return run("decode '" + l_path + "'");
}

std::vector<std::pair<std::string, Bytes>> oracleRequests() {
  std::vector<std::pair<std::string, Bytes>> l_requests;
  std::istringstream l_lines(run("requests"));
  std::string l_name, l_hex;
  while (l_lines >> l_name >> l_hex) l_requests.emplace_back(l_name, fromHex(l_hex));
  return l_requests;
}

unsigned long weightedSum(const unsigned char* i_data, size_t i_length) {
  unsigned long long l_sum = 0;
  for (size_t l_i = 0; l_i < i_length; ++l_i) l_sum += (l_i + 1) * i_data[l_i];
  // Bytes 1, 2, 3 give 1 + 4 + 9 = 14.
  return static_cast<unsigned long>(l_sum % (1ull << 32));
}

Bytes fromHex(const std::string& i_hex) {
  Bytes l_bytes;
  for (size_t l_i = 0; l_i + 1 < i_hex.size(); l_i += 2) {
    l_bytes.push_back(static_cast<unsigned char>(std::stoul(i_hex.substr(l_i, 2), nullptr, 16)));
  }
  return l_bytes;
}
