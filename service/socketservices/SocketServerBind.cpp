/*
 * Binds the listening socket to the server's address, tries again while that fails, and records
 * the port it got.
 */
#include "SocketServer.h"

#include "SocketAddress.h"
#include "SocketLog.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {
const int g_i_bindAttempts = 24;
}

int SocketServer::open(int i_socket) {
  sockaddr_in l_address;
  if (!socketAddress(m_address, m_port, true, l_address)) {
    // Retrying cannot mend a malformed address or port.
    SOCKET_LOG("=== ERROR SocketServer : invalid address \"%s\" or port %d \n", m_address.c_str(),
               m_port);
    return -1;
  }
  // A wait follows each failure, the last one too: 24 attempts at the default 5000 ms take two
  // minutes before -1 is returned.
  for (int l_attempt = 0; l_attempt < g_i_bindAttempts; ++l_attempt) {
    if (bind(i_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address) == 0) {
      // For port 0 the system picks the port, so it is asked for here; sin_port is in network byte
      // order.
      sockaddr_in l_bound{};
      socklen_t l_length = sizeof l_bound;
      getsockname(i_socket, reinterpret_cast<sockaddr*>(&l_bound), &l_length);
      m_boundPort = ntohs(l_bound.sin_port);
      return 0;
    }
    SOCKET_LOG(
        "SocketServer port = %d : Failure when opening the sockect server, waiting for a new "
        "attempt ... \n",
        m_port);
    Sleep(uint32_t(bindRetryWaitMs()));
  }
  return -1;
}
