#include "ConfigChecks.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

bool isValidAddress(const std::string& i_text) {
  const in_addr_t l_address = inet_addr(i_text.c_str());
  // INADDR_NONE is both the failure value and 255.255.255.255.
  return l_address != INADDR_NONE && l_address != 0;
}

bool isValidPort(const std::string& i_text, int& o_port) {
  // strtol reads what atoi reads, but reports overflow where atoi's result is undefined
  // (a long text must not wrap around into a valid port).
  errno = 0;
  const long l_value = strtol(i_text.c_str(), nullptr, 10);
  if (errno == ERANGE || l_value < 1 || l_value > 65535) return false;
  o_port = int(l_value);
  return true;
}
