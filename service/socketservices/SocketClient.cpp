#include "SocketClient.h"

#include "SocketAddress.h"
#include "SocketLog.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

SocketClient::SocketClient() = default;

SocketClient::~SocketClient() { close(); }

int SocketClient::connect(const std::string& i_address, int i_port) {
  std::lock_guard<std::mutex> l_lifecycle(m_lifecycleMutex);
  stopThread();
  WaitForSingleObject(m_mutex, INFINITE);
  closeDataSocket();
  m_address = i_address;
  m_port = i_port;
  int l_result = SOCKET_FAILED;
  sockaddr_in l_address;
  if (!socketAddress(i_address, i_port, false, l_address)) {
    SOCKET_LOG("=== ERROR SocketClient : invalid address \"%s\" or port %d \n", i_address.c_str(), i_port);
  } else {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int l_connected = -1;
    if (m_socket >= 0) {
      l_connected = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address);
    }
    if (l_connected == 0) {
      // Set before the thread runs, so that a close right after this connect still stops it.
      m_state = SOCKET_STATE_RECEIVING;
      if (startThread(clientProcess_win)) {
        l_result = SOCKET_OK;
      } else {
        m_state = SOCKET_STATE_STOPPED;
      }
    }
  }
  ReleaseMutex(m_mutex);
  return l_result;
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
