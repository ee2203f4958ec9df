/*
 * Waits on the server thread until one client can be served. waitConnection lets serveWaiting pick
 * from the pool first and sleeps in poll only when the pool is empty; admitClients then refills
 * the pool for the next turn. The picked socket leaves the pool and becomes the data socket, which
 * ends the loop.
 */
#include "SocketServer.h"

#include "SocketLog.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

void SocketServer::waitConnection() {
  if (!enterState(SOCKET_STATE_WAITING)) return;
  SOCKET_LOG("SocketServer port = %d : Start waiting connection. \n", m_port);
  std::vector<pollfd> l_polls;
  while (m_state == SOCKET_STATE_WAITING && m_socket < 0 && !serveWaiting()) {
    l_polls.clear();
    addWatched(l_polls);
    // The time-out bounds how long a stop request can go unnoticed here.
    const int l_result = poll(l_polls.data(), nfds_t(l_polls.size()), pollTimeoutMs());
    if (l_result < 0 && errno != EINTR) Sleep(100);
    if (m_state == SOCKET_STATE_WAITING) admitClients();
  }
  SOCKET_LOG("SocketServer port = %d : End waiting connection. \n", m_port);
}

bool SocketServer::serveWaiting() {
  if (m_waiting.empty()) return false;
  size_t l_pick = 0;
  while (l_pick < m_waiting.size() && !m_waiting[l_pick].m_spoken) ++l_pick;
  // A pool of silent, silent, spoken gives index 2; three silent ones run the search to 3 and give
  // 0.
  if (l_pick == m_waiting.size()) l_pick = 0;
  const int l_socket = m_waiting[l_pick].m_socket;
  m_waiting.erase(m_waiting.begin() + long(l_pick));
  sockaddr_in l_peer{};
  socklen_t l_length = sizeof l_peer;
  getpeername(l_socket, reinterpret_cast<sockaddr*>(&l_peer), &l_length);
  installDataSocket(l_socket);
  m_keptLogged = false;
  SOCKET_LOG("SocketServer port = %d : Accept connexion from port = %d \n", m_port,
             int(ntohs(l_peer.sin_port)));
  return true;
}
