#include "Socket.h"

#include "SocketLog.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace {
const int g_i_chunkSize = 1024;
}

void Socket::waitReceivedMsg() {
  if (!enterState(SOCKET_STATE_RECEIVING)) return;
  SOCKET_LOG("Socket port = %d : Start waiting messages. \n", m_port);

  // One byte more than a read may give, for the terminating zero.
  char l_buffer[g_i_chunkSize + 1];
  std::vector<pollfd> l_polls;
  int l_pollResult = 0;
  ssize_t l_received = 1;
  bool l_peerGone = false;
  while (l_received >= 1 && m_state == SOCKET_STATE_RECEIVING) {
    l_polls.assign(1, pollfd{m_socket, POLLIN, 0});
    addWatched(l_polls);
    l_pollResult = poll(l_polls.data(), nfds_t(l_polls.size()), pollTimeoutMs());
    if (l_pollResult < 0 && errno == EINTR) continue;
    if (l_pollResult < 0 || (l_polls[0].revents & POLLNVAL)) {
      l_peerGone = true;
      break;
    }
    // Data waiting is read at once: a peer's input is taken in as fast as it comes.
    if (m_state == SOCKET_STATE_RECEIVING && l_polls[0].revents != 0) {
      do {
        l_received = recv(m_socket, l_buffer, g_i_chunkSize, 0);
      } while (l_received < 0 && errno == EINTR);
      if (l_received < 1) {
        l_peerGone = true;
      } else {
        m_lastReceiveMs = int64_t(GetTickCount64());
        if (m_callback != nullptr) {
          l_buffer[l_received] = 0;
          fwrite(l_buffer, 1, size_t(l_received), stdout);
          printf("\n%d\n", int(l_received));
          fflush(stdout);
          m_callback(l_buffer, int(l_received), m_context);
        }
      }
    }
    if (!l_peerGone && m_state == SOCKET_STATE_RECEIVING && !keepServing()) {
      l_peerGone = true;
      break;
    }
  }
  SOCKET_LOG(
      "Socket port = %d, End waiting messages, ret_select = %d size_recved = %d m_state = %d \n",
      m_port, l_pollResult, int(l_received), m_state.load());
  // A stop leaves the socket to close(); a closed, failed or dropped connection ends here.
  if (l_peerGone) closeDataSocket();
}
