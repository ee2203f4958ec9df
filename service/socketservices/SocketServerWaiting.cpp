/*
 * Keeps the pool of connected clients that are not being served. admitClients first drops those
 * that left and marks those that sent something, then accepts new ones until no more are pending,
 * trimming the pool as it grows. keepServing does this while a client is served and decides
 * whether that client must give way. The pool has no lock: closeWaiting may run only once the
 * server thread has ended.
 */
#include "SocketServer.h"

#include "SocketLog.h"
#include "SocketOptions.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// What a waiting client's socket holds, without taking it: 1 data, 0 nothing yet, -1 the
// client left (closed, reset or failed) before it was served.
int waitingState(int i_socket) {
  char l_byte;
  // Peeking leaves the byte for the receive loop. A result of 0 is an orderly close and falls
  // through to -1; a client that sent data and then closed still gives 1 until that data is read.
  const ssize_t l_peeked = recv(i_socket, &l_byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (l_peeked > 0) return 1;
  if (l_peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

}  // namespace

void SocketServer::addWatched(std::vector<pollfd>& io_polls) {
  io_polls.push_back(pollfd{m_listenSocket, POLLIN, 0});
  // A client that has spoken stays readable: watching it would never let the wait sleep.
  for (const Waiting& l_waiting : m_waiting) {
    if (!l_waiting.m_spoken) io_polls.push_back(pollfd{l_waiting.m_socket, POLLIN, 0});
  }
}

void SocketServer::admitClients() {
  // Erasing moves the next client into this index, so it advances only past a client that stays.
  for (size_t l_index = 0; l_index < m_waiting.size();) {
    const int l_state = waitingState(m_waiting[l_index].m_socket);
    if (l_state < 0) {
      ::close(m_waiting[l_index].m_socket);
      m_waiting.erase(m_waiting.begin() + long(l_index));
      continue;
    }
    if (l_state > 0) markSpoken(m_waiting[l_index]);
    ++l_index;
  }
  for (;;) {
    const int l_socket = accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (l_socket < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // The listening socket does not block: with no connection left accept4 fails with EAGAIN and
      // the loop ends here.
      return;
    }
    watchPeer(l_socket);
    m_waiting.push_back(Waiting{l_socket, false});
    // Checked before the trim, so that a newcomer whose data has already arrived is not taken for
    // a silent one.
    if (waitingState(l_socket) > 0) markSpoken(m_waiting.back());
    if (m_waiting.size() <= SOCKET_SERVER_MAX_WAITING) continue;
    size_t l_silent = 0;
    while (l_silent < m_waiting.size() && m_waiting[l_silent].m_spoken) ++l_silent;
    // Every one has spoken: the newcomer is the one refused.
    if (l_silent == m_waiting.size()) l_silent = m_waiting.size() - 1;
    SOCKET_LOG("SocketServer port = %d : too many waiting clients, one is dropped \n", m_port);
    ::close(m_waiting[l_silent].m_socket);
    m_waiting.erase(m_waiting.begin() + long(l_silent));
  }
}

bool SocketServer::keepServing() {
  admitClients();
  if (quietMs() < quietBoundMs() || !anyWaitingSpoken()) return true;
  if (!isConfirmed()) {
    SOCKET_LOG(
        "SocketServer port = %d : the served client is quiet, a waiting one takes its place \n",
        m_port);
    // Once the served connection is dropped, serveWaiting picks the client that has spoken.
    return false;
  }
  if (!m_keptLogged) {
    m_keptLogged = true;
    SOCKET_LOG("SocketServer port = %d : the served client is in use, the waiting one waits \n",
               m_port);
  }
  return true;
}

void SocketServer::markSpoken(Waiting& io_waiting) {
  if (io_waiting.m_spoken) return;
  io_waiting.m_spoken = true;
  if (m_socket >= 0) {
    SOCKET_LOG("SocketServer port = %d : a client waits while another is served \n", m_port);
  }
}

bool SocketServer::anyWaitingSpoken() const {
  for (const Waiting& l_waiting : m_waiting) {
    if (l_waiting.m_spoken) return true;
  }
  return false;
}

void SocketServer::closeWaiting() {
  for (const Waiting& l_waiting : m_waiting) ::close(l_waiting.m_socket);
  m_waiting.clear();
}
