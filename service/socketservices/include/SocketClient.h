// Connects to a peer and receives on a thread of its own until the connection ends.
#pragma once

#include "Socket.h"

#include <mutex>

class SocketClient : public Socket {
 public:
  SocketClient();
  ~SocketClient() override;

  // Drops any previous connection, then connects (blocking) and starts the receive thread.
  // SOCKET_OK or SOCKET_FAILED.
  int connect(const std::string& i_address, int i_port);
  void close();

 private:
  static void* clientProcess_win(void* io_client);

  // One connect or close at a time; held across it, so it comes before the socket's own locks.
  std::mutex m_lifecycleMutex;
};
