// The checks that judge every address and port text of the service and the configuration tool.
#pragma once

#include <string>

// A dotted IPv4 address in any form inet_addr accepts, other than 0.0.0.0 and 255.255.255.255.
bool isValidAddress(const std::string& i_text);

// A decimal port from 1 to 65535, read like atoi (leading blanks, a sign, the leading digits;
// what follows is ignored). o_port is written only when the text is accepted.
bool isValidPort(const std::string& i_text, int& o_port);
