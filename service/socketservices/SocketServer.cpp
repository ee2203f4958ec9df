#include "SocketServer.h"

#include "SocketLog.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SocketServer::SocketServer(const std::string& i_address, int i_port) {
  m_address = i_address;
  m_port = i_port;
}

SocketServer::~SocketServer() { close(); }

int SocketServer::start() {
  std::lock_guard<std::mutex> l_lifecycle(m_lifecycleMutex);
  stopServer();
  tessel::Hold l_hold(m_serverMutex);
  int l_result = SOCKET_FAILED;
  // Not blocking: the server thread takes in every waiting client at once. The backlog, as
  // deep as the system allows, holds a burst of connections until the thread sorts them out.
  m_listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int l_reuse = 1;
  if (m_listenSocket < 0) {
    SOCKET_LOG("=== ERROR SocketServer port = %d : socket creation failed \n", m_port);
  } else if (setsockopt(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &l_reuse, sizeof l_reuse) != 0) {
    SOCKET_LOG("=== ERROR SocketServer port = %d : setsockopt failed \n", m_port);
  } else if (open(m_listenSocket) != 0) {
    SOCKET_LOG("=== ERROR SocketServer port = %d : bind failed \n", m_port);
  } else if (listen(m_listenSocket, SOMAXCONN) != 0) {
    SOCKET_LOG("=== ERROR SocketServer port = %d : listen failed \n", m_port);
  } else {
    // Set before the thread runs, so that a close right after this start still stops it.
    m_state = SOCKET_STATE_WAITING;
    if (startThread(serverProcess_win)) {
      l_result = SOCKET_OK;
    } else {
      m_state = SOCKET_STATE_STOPPED;
      SOCKET_LOG("=== ERROR SocketServer port = %d : server thread not started \n", m_port);
    }
  }
  if (l_result != SOCKET_OK) closeListenSocket();
  return l_result;
}

int SocketServer::close() {
  std::lock_guard<std::mutex> l_lifecycle(m_lifecycleMutex);
  stopServer();
  return SOCKET_OK;
}

void SocketServer::stopServer() {
  stopThread();
  closeDataSocket();
  closeWaiting();
  tessel::Hold l_hold(m_serverMutex);
  closeListenSocket();
}

void SocketServer::closeListenSocket() {
  const int l_socket = m_listenSocket.exchange(-1);
  if (l_socket >= 0) ::close(l_socket);
}

void* SocketServer::serverProcess_win(void* io_server) {
  SocketServer* l_server = static_cast<SocketServer*>(io_server);
  int l_state = l_server->m_state;
  while (l_state == SOCKET_STATE_WAITING || l_state == SOCKET_STATE_RECEIVING) {
    l_server->waitConnection();
    l_server->waitReceivedMsg();
    l_state = l_server->m_state;
  }
  l_server->m_state = SOCKET_STATE_STOPPED;
  SOCKET_LOG("SocketServer port = %d : End waiting states. \n", l_server->m_port);
  return nullptr;
}
