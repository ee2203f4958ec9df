/*
 * Reads files whole and byte for byte; a missing file gives the same empty string as an empty one.
 */
#include "test_env.h"

#include <fstream>
#include <sstream>

std::string dravik_test::readFile(const std::string& i_path) {
  std::ifstream l_file(i_path, std::ios::binary);
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}

std::string dravik_test::processFile(const std::string& i_name) {
  return readFile(processDir() + "/" + i_name);
}
