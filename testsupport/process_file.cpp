#include "test_env.h"

#include <fstream>
#include <sstream>

std::string dravik_test::processFile(const std::string& i_name) {
  std::ifstream l_file(processDir() + "/" + i_name);
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}
