#include "SocketServer.h"

#include "SocketLog.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

void SocketServer::waitConnection() {
  if (!enterState(SOCKET_STATE_WAITING)) return;
  SOCKET_LOG("SocketServer port = %d : Start waiting connection. \n", m_port);
  while (m_state == SOCKET_STATE_WAITING && m_socket < 0) {
    pollfd l_poll{m_listenSocket, POLLIN, 0};
    const int l_result = poll(&l_poll, 1, pollTimeoutMs());
    if (m_state == SOCKET_STATE_WAITING && l_result > 0 && (l_poll.revents & POLLIN)) {
      sockaddr_in l_peer{};
      socklen_t l_length = sizeof l_peer;
      WaitForSingleObject(m_mutex, INFINITE);
      m_socket = accept4(m_listenSocket, reinterpret_cast<sockaddr*>(&l_peer), &l_length, SOCK_CLOEXEC);
      ReleaseMutex(m_mutex);
      if (m_socket >= 0)
        SOCKET_LOG("SocketServer port = %d : Accept connexion from port = %d \n", m_port,
                   int(ntohs(l_peer.sin_port)));
    }
    if (l_result < 0 && errno != EINTR) Sleep(100);
    Sleep(1);
  }
  SOCKET_LOG("SocketServer port = %d : End waiting connection. \n", m_port);
}
