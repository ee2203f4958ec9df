// One connected TCP data socket: sends on it and runs the receive loop that hands every chunk
// it reads to a callback. Servers and the client derive from it.
//
// A peer never holds up another connection: every socket has locks of its own, held across
// one send at most, and a send whose peer takes no data for the send bound fails and drops
// that connection as a peer that is gone. Answers sent asynchronously go out in order through
// one bounded sender per socket; what does not fit is dropped. Data sockets keep TCP
// keepalive with short intervals, so that a peer that vanished without a word is found.
#pragma once

#include "tessel.h"

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Runs on the receive thread; i_data (zero-terminated after i_length bytes) is valid only
// during the call.
typedef void (*SocketReceiveCallback)(char* i_data, int i_length, void* i_context);

enum SocketResult {
  SOCKET_OK = 0,
  SOCKET_BAD_ARGUMENT = 1,
  SOCKET_NOT_CONNECTED = 3,
  SOCKET_FAILED = 4
};

enum SocketState {
  SOCKET_STATE_WAITING = 0,
  SOCKET_STATE_RECEIVING = 1,
  SOCKET_STATE_STOP_ASKED = 2,
  SOCKET_STATE_STOPPED = 3
};

// Asynchronous answers that may wait for one socket's sender; more are dropped.
constexpr size_t SOCKET_MAX_QUEUED_ANSWERS = 16;

class SocketSender;

class Socket {
 public:
  Socket();
  virtual ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // The process-wide start and end of the socket layer.
  static bool init();
  static void cleanup();

  void setCallback(SocketReceiveCallback i_callback, void* i_context);

  // Sends the whole buffer on the current connection; a SocketResult. SOCKET_FAILED also when
  // the peer took no data for the send bound: the connection is then dropped.
  int send(const char* i_data, int i_length);
  // Queues a copy of the buffer for the socket's sender, which sends it on the connection of
  // the moment of this call (never on a later one); the caller may free its buffer at once.
  // SOCKET_FAILED when the sender's queue is full: the answer is dropped.
  int sendAsync(const char* i_data, int i_length);

  // The owner recognised a message of its protocol from the current peer: a server no longer
  // lets a waiting client push that peer out when it falls quiet.
  void confirmPeer() { m_confirmed = true; }

  int getState() const { return m_state.load(); }
  const std::string& getAddress() const { return m_address; }
  int getPort() const { return m_port; }

  // Test hooks, each also read once from its variable; they can only shorten a wait:
  // - the time-out of each wait for data or a connection (1000 ms, $DRAVIK_SOCKET_POLL_MS);
  // - the pause between two bind attempts (5000 ms, $DRAVIK_SOCKET_BIND_WAIT_MS);
  // - the send bound (2000 ms, $DRAVIK_SOCKET_SEND_MS);
  // - how long a served client that has not been confirmed may stay quiet while another waits
  //   (2000 ms, $DRAVIK_SOCKET_QUIET_MS);
  // - the idle time before the first keepalive probe, in seconds (10 s, the probes 5 s apart,
  //   three of them; $DRAVIK_SOCKET_KEEPALIVE_S, the probes then half as far apart).
  static void setPollTimeoutMs(int i_milliseconds);
  static void setBindRetryWaitMs(int i_milliseconds);
  static void setSendBoundMs(int i_milliseconds);
  static void setQuietBoundMs(int i_milliseconds);
  static void setKeepaliveIdleS(int i_seconds);
  static int pollTimeoutMs();
  static int bindRetryWaitMs();
  static int sendBoundMs();
  static int quietBoundMs();
  static int keepaliveIdleS();

 protected:
  // The receive loop; runs on the receive thread.
  void waitReceivedMsg();
  // Sockets of a server watched beside the data socket while it is served.
  virtual void addWatched(std::vector<pollfd>& io_polls);
  // After each wait of the receive loop; false drops the served connection.
  virtual bool keepServing();

  // Moves m_state to i_state unless a stop was asked; false when it was.
  bool enterState(int i_state);
  // Makes i_socket the data socket of a new connection (with keepalive).
  void installDataSocket(int i_socket);
  // Ends a send in progress, closes m_socket and sets it to -1.
  void closeDataSocket();
  // The receive thread: started on i_body(this); stopped by asking state 2 and joining it.
  bool startThread(void* (*i_body)(void*));
  void stopThread();
  // Milliseconds since the current connection last received data (or was made).
  int64_t quietMs() const;
  bool isConfirmed() const { return m_confirmed; }

  SocketReceiveCallback m_callback = nullptr;
  void* m_context = nullptr;
  std::atomic<int> m_state{SOCKET_STATE_STOPPED};
  std::string m_address;
  int m_port = -1;
  std::atomic<int> m_socket{-1};

 private:
  friend class SocketSender;
  // Sends on connection i_connection only (0: whichever is current).
  int sendOn(uint64_t i_connection, const char* i_data, int i_length);

  // Lock order: m_sendMutex, then m_socketMutex; a socket takes no other lock under either.
  // Callers may hold their own locks across a send (the manager's request-identifier mutexes),
  // so these come after every lock of the callers.
  // Guards the assignment and the closing of m_socket; never held across a blocking call.
  std::mutex m_socketMutex;
  // One send at a time on this socket; the data socket is not closed while one runs.
  std::mutex m_sendMutex;
  // Numbers the connections, so that a queued answer never reaches a later peer.
  std::atomic<uint64_t> m_connection{0};
  std::atomic<int64_t> m_lastReceiveMs{0};
  std::atomic<bool> m_confirmed{false};
  pthread_t m_thread{};
  bool m_hasThread = false;
  std::unique_ptr<SocketSender> m_sender;
};
