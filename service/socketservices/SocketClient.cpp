#include "SocketClient.h"

#include "SocketAddress.h"
#include "SocketLog.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SocketClient::SocketClient() = default;

SocketClient::~SocketClient() { close(); }

int SocketClient::connect(const std::string& i_address, int i_port) {
  std::lock_guard<std::mutex> l_lifecycle(m_lifecycleMutex);
  stopThread();
  closeDataSocket();
  m_address = i_address;
  m_port = i_port;
  sockaddr_in l_address;
  if (!socketAddress(i_address, i_port, false, l_address)) {
    SOCKET_LOG("=== ERROR SocketClient : invalid address \"%s\" or port %d \n", i_address.c_str(),
               i_port);
    return SOCKET_FAILED;
  }
  // The attempt blocks this client only: no lock that other sockets take is held meanwhile.
  const int l_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l_socket < 0) return SOCKET_FAILED;
  const bool l_connected =
      ::connect(l_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address) == 0;
  // A socket whose connection failed stays until the next connect: sends on it fail.
  installDataSocket(l_socket);
  if (!l_connected) return SOCKET_FAILED;
  // Set before the thread runs, so that a close right after this connect still stops it.
  m_state = SOCKET_STATE_RECEIVING;
  if (!startThread(clientProcess_win)) {
    m_state = SOCKET_STATE_STOPPED;
    return SOCKET_FAILED;
  }
  return SOCKET_OK;
}

void SocketClient::close() {
  std::lock_guard<std::mutex> l_lifecycle(m_lifecycleMutex);
  stopThread();
  closeDataSocket();
}

void* SocketClient::clientProcess_win(void* io_client) {
  SocketClient* l_client = static_cast<SocketClient*>(io_client);
  l_client->waitReceivedMsg();
  l_client->m_state = SOCKET_STATE_STOPPED;
  SOCKET_LOG("SocketClient port = %d : End waiting states. \n", l_client->m_port);
  return nullptr;
}
