/*
 * Queues copies of answers and sends them one after another on a separate thread. post fills the
 * queue under m_mutex and wakes run, which takes one answer out and sends it with the mutex
 * released, so that a stalled peer does not hold up post. The destructor sets m_stop and joins the
 * thread, so no post may run beside it or follow it.
 */
#include "SocketSender.h"

#include "BDS_OSThread.h"
#include "Socket.h"
#include "SocketLog.h"

#include <cstring>
#include <new>

SocketSender::SocketSender(Socket& i_socket) : m_socket(i_socket) {}

SocketSender::~SocketSender() {
  {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_stop = true;
    m_answers.clear();
  }
  m_changed.notify_all();
  if (m_hasThread) pthread_join(m_thread, nullptr);
}

int SocketSender::post(uint64_t i_connection, const char* i_data, int i_length) {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  if (m_answers.size() >= SOCKET_MAX_QUEUED_ANSWERS) {
    SOCKET_LOG("Socket port = %d : %zu answers wait already, this one is dropped \n",
               m_socket.getPort(), m_answers.size());
    return SOCKET_FAILED;
  }
  if (!m_hasThread) {
    // The new thread first needs m_mutex, which post still holds, so it cannot look at the queue
    // before post is done with it.
    m_hasThread = BDS_OS_CreateThread(senderProcess_win, 0, this, &m_thread) == 0;
    if (!m_hasThread) return SOCKET_FAILED;
  }
  Answer l_answer{i_connection, std::unique_ptr<char[]>(new (std::nothrow) char[i_length]),
                  i_length};
  if (!l_answer.m_data) return SOCKET_BAD_ARGUMENT;
  memcpy(l_answer.m_data.get(), i_data, size_t(i_length));
  m_answers.push_back(std::move(l_answer));
  m_changed.notify_one();
  return SOCKET_OK;
}

void* SocketSender::senderProcess_win(void* io_sender) {
  static_cast<SocketSender*>(io_sender)->run();
  return nullptr;
}

void SocketSender::run() {
  std::unique_lock<std::mutex> l_lock(m_mutex);
  for (;;) {
    m_changed.wait(l_lock, [this] { return m_stop || !m_answers.empty(); });
    if (m_stop) return;
    // Moved out before the unlock: post may then change the deque while the send reads this
    // buffer.
    Answer l_answer = std::move(m_answers.front());
    m_answers.pop_front();
    l_lock.unlock();
    m_socket.sendOn(l_answer.m_connection, l_answer.m_data.get(), l_answer.m_length);
    l_lock.lock();
  }
}
