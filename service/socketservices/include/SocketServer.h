// Listens on the service's own address and serves one client at a time on a thread of its own.
//
// Clients that connect while another is served wait in a small pool, where those that leave
// are dropped at once. The served client keeps the server until it leaves, dies (keepalive) or
// stalls a send; only when its owner has not confirmed it and it has been quiet for the quiet
// bound does a waiting client that has sent something take its place. When the pool is full
// the oldest waiting client that has sent nothing makes room.
#pragma once

#include "Socket.h"
#include "tessel_hold.h"

#include <mutex>
#include <vector>

// Clients that may wait while one is served.
constexpr size_t SOCKET_SERVER_MAX_WAITING = 16;

class SocketServer : public Socket {
 public:
  // Port 0 binds a free port, which getBoundPort gives once started.
  SocketServer(const std::string& i_address, int i_port);
  ~SocketServer() override;

  // (Re)starts listening: bind with retries, the server thread. SOCKET_OK or SOCKET_FAILED.
  int start();
  // Stops the server thread and closes every socket; never from the server's own thread.
  int close();
  int getBoundPort() const { return m_boundPort; }

 protected:
  void addWatched(std::vector<pollfd>& io_polls) override;
  bool keepServing() override;

 private:
  struct Waiting {
    int m_socket;
    bool m_spoken;
  };

  static void* serverProcess_win(void* io_server);
  int open(int i_socket) TESSEL_REQUIRES(m_serverMutex);
  void waitConnection();
  void stopServer() TESSEL_EXCLUDES(m_serverMutex);
  void closeListenSocket() TESSEL_REQUIRES(m_serverMutex);
  // Server thread: takes in the clients that connected and drops the waiting ones that left.
  void admitClients();
  // Makes the first waiting client that has spoken, else the first one, the served one.
  bool serveWaiting();
  bool anyWaitingSpoken() const;
  void markSpoken(Waiting& io_waiting);
  void closeWaiting();

  // Lock order: m_lifecycleMutex, then "SocketMutexServer" (one mutex for every server of the
  // process: listening sockets are opened and closed one at a time), then nothing. The data
  // socket's own locks (Socket.h) are taken only outside "SocketMutexServer".
  tessel::Mutex m_serverMutex{"SocketMutexServer"};
  std::atomic<int> m_listenSocket{-1};
  int m_boundPort = -1;
  // Oldest first; the server thread's, and close's once that thread has ended.
  std::vector<Waiting> m_waiting;
  // A quiet served client kept for a waiting one is logged once per connection.
  bool m_keptLogged = false;
  // Owners may start and close one server from different threads: one at a time. Held
  // across a whole start or close, so it comes first (see m_serverMutex).
  std::mutex m_lifecycleMutex;
};
