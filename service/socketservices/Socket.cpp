#include "Socket.h"

#include "BDS_OSThread.h"
#include "SocketLog.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

Socket::Socket() : m_mutex(CreateMutexWin(0, "SocketMutex")) {}

Socket::~Socket() {
  std::unique_lock<std::mutex> l_lock(m_asyncMutex);
  m_asyncDone.wait(l_lock, [this] { return m_asyncCount == 0; });
  l_lock.unlock();
  closeWindowsHandle(&m_mutex);
  m_mutex = nullptr;
}

// POSIX sockets need no start-up or end; the pair stays so that owners keep one life cycle.
bool Socket::init() { return true; }

void Socket::cleanup() {}

void Socket::setCallback(SocketReceiveCallback i_callback, void* i_context) {
  m_callback = i_callback;
  m_context = i_context;
}

int Socket::send(const char* i_data, int i_length) {
  if (i_data == nullptr || i_length <= 0) return SOCKET_BAD_ARGUMENT;
  WaitForSingleObject(m_mutex, INFINITE);
  int l_result = SOCKET_OK;
  if (m_socket < 0) {
    l_result = SOCKET_NOT_CONNECTED;
  } else {
    ssize_t l_sent;
    do {
      l_sent = ::send(m_socket, i_data, size_t(i_length), MSG_NOSIGNAL);
    } while (l_sent < 0 && errno == EINTR);
    if (l_sent != i_length) l_result = SOCKET_FAILED;
  }
  ReleaseMutex(m_mutex);
  return l_result;
}

bool Socket::enterState(int i_state) {
  int l_current = m_state;
  while (l_current != SOCKET_STATE_STOP_ASKED) {
    if (m_state.compare_exchange_weak(l_current, i_state)) return true;
  }
  return false;
}

void Socket::closeDataSocket() {
  WaitForSingleObject(m_mutex, INFINITE);
  const int l_socket = m_socket.exchange(-1);
  if (l_socket >= 0) ::close(l_socket);
  ReleaseMutex(m_mutex);
}

bool Socket::startThread(void* (*i_body)(void*)) {
  m_hasThread = BDS_OS_CreateThread(i_body, 0, this, &m_thread) == 0;
  return m_hasThread;
}

void Socket::stopThread() {
  if (!m_hasThread) return;
  if (m_state != SOCKET_STATE_STOPPED) m_state = SOCKET_STATE_STOP_ASKED;
  pthread_join(m_thread, nullptr);
  m_hasThread = false;
  m_state = SOCKET_STATE_STOPPED;
}
