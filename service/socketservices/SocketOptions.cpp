#include "SocketOptions.h"

#include "Socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const int g_i_probes = 3;

void setInt(int i_socket, int i_level, int i_name, int i_value) {
  setsockopt(i_socket, i_level, i_name, &i_value, sizeof i_value);
}

}  // namespace

void watchPeer(int i_socket) {
  const int l_idle = Socket::keepaliveIdleS();
  const int l_interval = l_idle > 1 ? (l_idle + 1) / 2 : 1;
  setInt(i_socket, SOL_SOCKET, SO_KEEPALIVE, 1);
  setInt(i_socket, IPPROTO_TCP, TCP_KEEPIDLE, l_idle);
  setInt(i_socket, IPPROTO_TCP, TCP_KEEPINTVL, l_interval);
  setInt(i_socket, IPPROTO_TCP, TCP_KEEPCNT, g_i_probes);
  // Data the peer does not acknowledge, or cannot take, ends the connection as late as the
  // unanswered probes would.
  setInt(i_socket, IPPROTO_TCP, TCP_USER_TIMEOUT, (l_idle + g_i_probes * l_interval) * 1000);
}
