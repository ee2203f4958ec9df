// Listens on the service's own address and serves one client at a time on a thread of its own.
#pragma once

#include "Socket.h"

#include <mutex>

class SocketServer : public Socket {
 public:
  // Port 0 binds a free port, which getBoundPort gives once started.
  SocketServer(const std::string& i_address, int i_port);
  ~SocketServer() override;

  // (Re)starts listening: bind with retries, backlog 1, server thread. SOCKET_OK or SOCKET_FAILED.
  int start();
  // Stops the server thread and closes both sockets; never from the server's own thread.
  int close();
  int getBoundPort() const { return m_boundPort; }

 private:
  static void* serverProcess_win(void* io_server);
  int open(int i_socket);
  void waitConnection();
  void stopServer();
  void closeListenSocket();

  HANDLE m_serverMutex = nullptr;
  std::atomic<int> m_listenSocket{-1};
  int m_boundPort = -1;
  // Owners may start and close one server from different threads: one at a time.
  std::mutex m_lifecycleMutex;
};
