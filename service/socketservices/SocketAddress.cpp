/*
 * Passes the port back through text so that the configuration's check can judge it, and writes
 * o_address only after both checks have passed.
 */
#include "SocketAddress.h"

#include "ConfigChecks.h"

#include <arpa/inet.h>

#include <cstring>

bool socketAddress(const std::string& i_address, int i_port, bool i_allowAnyPort,
                   sockaddr_in& o_address) {
  int l_port = 0;
  const bool l_portOk = (i_allowAnyPort && i_port == 0) ||
                        (isValidPort(std::to_string(i_port), l_port) && l_port == i_port);
  if (!l_portOk || !isValidAddress(i_address)) return false;
  std::memset(&o_address, 0, sizeof o_address);
  o_address.sin_family = AF_INET;
  o_address.sin_addr.s_addr = inet_addr(i_address.c_str());
  // The structure holds the port in network byte order.
  o_address.sin_port = htons(uint16_t(i_port));
  return true;
}
