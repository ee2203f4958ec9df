// One connected TCP data socket: sends on it and runs the receive loop that hands every chunk
// it reads to a callback. Servers and the client derive from it.
#pragma once

#include "tessel.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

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

  // One blocking send of the whole buffer under "SocketMutex"; a SocketResult.
  int send(const char* i_data, int i_length);
  // Sends a copy of the buffer on a short-lived thread; the caller may free its buffer at once.
  int sendAsync(const char* i_data, int i_length);

  int getState() const { return m_state.load(); }
  const std::string& getAddress() const { return m_address; }
  int getPort() const { return m_port; }

  // Test hooks: the time-out of each wait for data or a connection (1000 ms) and the pause
  // between two bind attempts (5000 ms). Also read once from $DRAVIK_SOCKET_POLL_MS and
  // $DRAVIK_SOCKET_BIND_WAIT_MS. Values outside 1..60000 are ignored.
  static void setPollTimeoutMs(int i_milliseconds);
  static void setBindRetryWaitMs(int i_milliseconds);
  static int pollTimeoutMs();
  static int bindRetryWaitMs();

 protected:
  // The receive loop; runs on the receive thread.
  void waitReceivedMsg();

  // Moves m_state to i_state unless a stop was asked; false when it was.
  bool enterState(int i_state);
  // Closes m_socket under m_mutex and sets it to -1.
  void closeDataSocket();
  // The receive thread: started on i_body(this); stopped by asking state 2 and joining it.
  bool startThread(void* (*i_body)(void*));
  void stopThread();

  SocketReceiveCallback m_callback = nullptr;
  void* m_context = nullptr;
  std::atomic<int> m_state{SOCKET_STATE_STOPPED};
  std::string m_address;
  int m_port = -1;
  HANDLE m_mutex = nullptr;
  std::atomic<int> m_socket{-1};

 private:
  static void* asyncSendProcess_win(void* io_job);
  void endAsyncSend();

  pthread_t m_thread{};
  bool m_hasThread = false;
  // Asynchronous sends still running: the destructor waits for them, since they use this object.
  std::mutex m_asyncMutex;
  std::condition_variable m_asyncDone;
  int m_asyncCount = 0;
};
