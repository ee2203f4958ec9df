#include "Socket.h"

#include "SocketLog.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace {
const int k_i_chunkSize = 1024;
}

void Socket::waitReceivedMsg() {
  if (!enterState(SOCKET_STATE_RECEIVING)) return;
  SOCKET_LOG("Socket port = %d : Start waiting messages. \n", m_port);

  // One byte more than a read may give, for the terminating zero.
  char l_buffer[k_i_chunkSize + 1];
  int l_pollResult = 0;
  ssize_t l_received = 1;
  bool l_peerGone = false;
  while (l_received >= 1 && m_state == SOCKET_STATE_RECEIVING) {
    pollfd l_poll{m_socket, POLLIN, 0};
    l_pollResult = poll(&l_poll, 1, pollTimeoutMs());
    if (l_pollResult < 0 && errno == EINTR) continue;
    if (l_pollResult < 0 || (l_poll.revents & POLLNVAL)) {
      l_peerGone = true;
      break;
    }
    if (m_state == SOCKET_STATE_RECEIVING && l_pollResult > 0) {
      do {
        l_received = recv(m_socket, l_buffer, k_i_chunkSize, 0);
      } while (l_received < 0 && errno == EINTR);
      if (l_received < 1) {
        l_peerGone = true;
      } else if (m_callback != nullptr) {
        l_buffer[l_received] = 0;
        fwrite(l_buffer, 1, size_t(l_received), stdout);
        printf("\n%d\n", int(l_received));
        fflush(stdout);
        m_callback(l_buffer, int(l_received), m_context);
      }
    }
    Sleep(1);
  }
  SOCKET_LOG("Socket port = %d, End waiting messages, ret_select = %d size_recved = %d m_state = %d \n",
             m_port, l_pollResult, int(l_received), m_state.load());
  // A stop leaves the socket to close(); a closed or failed connection is dropped here.
  if (l_peerGone) closeDataSocket();
}
