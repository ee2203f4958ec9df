#include "Socket.h"

#include "SocketLog.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

// Sends the whole buffer; false when the peer took nothing for i_boundMs or the connection
// failed.
bool sendWhole(int i_socket, const char* i_data, size_t i_length, int i_boundMs) {
  size_t l_done = 0;
  uint64_t l_lastProgress = GetTickCount64();
  while (l_done < i_length) {
    const ssize_t l_sent =
        ::send(i_socket, i_data + l_done, i_length - l_done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (l_sent > 0) {
      l_done += size_t(l_sent);
      l_lastProgress = GetTickCount64();
      continue;
    }
    if (l_sent < 0 && errno == EINTR) continue;
    if (l_sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const int64_t l_left = int64_t(l_lastProgress) + i_boundMs - int64_t(GetTickCount64());
    if (l_left <= 0) return false;
    pollfd l_poll{i_socket, POLLOUT, 0};
    if (poll(&l_poll, 1, int(l_left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace

int Socket::send(const char* i_data, int i_length) { return sendOn(0, i_data, i_length); }

int Socket::sendOn(uint64_t i_connection, const char* i_data, int i_length) {
  if (i_data == nullptr || i_length <= 0) return SOCKET_BAD_ARGUMENT;
  std::lock_guard<std::mutex> l_send(m_sendMutex);
  const int l_socket = m_socket;
  if (l_socket < 0 || (i_connection != 0 && i_connection != m_connection)) {
    return SOCKET_NOT_CONNECTED;
  }
  if (sendWhole(l_socket, i_data, size_t(i_length), sendBoundMs())) return SOCKET_OK;
  // A peer that stopped reading is a peer that is gone: its receive loop ends and the socket
  // is closed there.
  SOCKET_LOG("Socket port = %d : send of %d bytes failed or stalled, the peer is dropped \n",
             m_port, i_length);
  shutdown(l_socket, SHUT_RDWR);
  return SOCKET_FAILED;
}
