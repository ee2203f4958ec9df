// The sender of a socket's asynchronous answers: one thread, started with the first answer,
// sends them in order on the connection each was meant for. At most SOCKET_MAX_QUEUED_ANSWERS
// wait; a peer cannot make the service run more threads or hold more of its answers.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "Socket.h"

class SocketSender {
 public:
  explicit SocketSender(Socket& i_socket);
  // Drops what still waits and ends the thread after its current send.
  ~SocketSender();
  SocketSender(const SocketSender&) = delete;
  SocketSender& operator=(const SocketSender&) = delete;

  // A SocketResult: SOCKET_FAILED when the queue is full or the thread does not start.
  int post(uint64_t i_connection, const char* i_data, int i_length);

 private:
  struct Answer {
    uint64_t m_connection;
    std::unique_ptr<char[]> m_data;
    int m_length;
  };

  static void* senderProcess_win(void* io_sender);
  void run();

  Socket& m_socket;
  // The queue; a leaf, never held across a send.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Answer> m_answers;
  bool m_stop = false;
  bool m_hasThread = false;
  pthread_t m_thread{};
};
