// Address and port texts of the sockets, judged by the same checks as the configuration's.
#pragma once

#include <netinet/in.h>

#include <string>

// Fills o_address from a dotted IPv4 text and a port; false when either is refused.
// i_allowAnyPort admits port 0 (a server binding a free port).
bool socketAddress(const std::string& i_address, int i_port, bool i_allowAnyPort,
                   sockaddr_in& o_address);
