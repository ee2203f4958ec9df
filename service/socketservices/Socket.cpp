/*
 * Holds the state, thread and connection handling shared by the sockets. An owner installs a data
 * socket, starts the thread, and later stops the thread before closing the socket.
 */
#include "Socket.h"

#include "BDS_OSThread.h"
#include "SocketLog.h"
#include "SocketOptions.h"
#include "SocketSender.h"

#include <sys/socket.h>
#include <unistd.h>

Socket::Socket() : m_sender(new SocketSender(*this)) {}

// The sender goes first: it sends through this object.
Socket::~Socket() { m_sender.reset(); }

// POSIX sockets need no start-up or end; the pair stays so that owners keep one life cycle.
bool Socket::init() { return true; }

void Socket::cleanup() {}

void Socket::setCallback(SocketReceiveCallback i_callback, void* i_context) {
  m_callback = i_callback;
  m_context = i_context;
}

// A failed exchange reloads l_current, so a stop asked meanwhile is seen and never overwritten.
bool Socket::enterState(int i_state) {
  int l_current = m_state;
  while (l_current != SOCKET_STATE_STOP_ASKED) {
    if (m_state.compare_exchange_weak(l_current, i_state)) return true;
  }
  return false;
}

// Does not close an earlier socket: call closeDataSocket first. The new connection number makes
// sendOn refuse data meant for the previous one.
void Socket::installDataSocket(int i_socket) {
  watchPeer(i_socket);
  std::lock_guard<std::mutex> l_lock(m_socketMutex);
  m_socket = i_socket;
  ++m_connection;
  m_lastReceiveMs = int64_t(GetTickCount64());
  m_confirmed = false;
}

void Socket::closeDataSocket() {
  {
    // A send blocked on this connection ends at once.
    std::lock_guard<std::mutex> l_lock(m_socketMutex);
    if (m_socket >= 0) shutdown(m_socket, SHUT_RDWR);
  }
  // sendOn holds this mutex while it sends, so the descriptor cannot be closed and reused under
  // it.
  std::lock_guard<std::mutex> l_send(m_sendMutex);
  std::lock_guard<std::mutex> l_lock(m_socketMutex);
  const int l_socket = m_socket.exchange(-1);
  if (l_socket >= 0) ::close(l_socket);
}

int64_t Socket::quietMs() const { return int64_t(GetTickCount64()) - m_lastReceiveMs; }

bool Socket::startThread(void* (*i_body)(void*)) {
  m_hasThread = BDS_OS_CreateThread(i_body, 0, this, &m_thread) == 0;
  return m_hasThread;
}

// Must not run on the thread itself, which would then join itself.
void Socket::stopThread() {
  if (!m_hasThread) return;
  if (m_state != SOCKET_STATE_STOPPED) m_state = SOCKET_STATE_STOP_ASKED;
  pthread_join(m_thread, nullptr);
  m_hasThread = false;
  m_state = SOCKET_STATE_STOPPED;
}

void Socket::addWatched(std::vector<pollfd>&) {}

bool Socket::keepServing() { return true; }
