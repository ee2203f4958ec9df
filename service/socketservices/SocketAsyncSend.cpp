#include "Socket.h"

#include "BDS_OSThread.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
struct AsyncSendJob {
  Socket* m_socket;
  char* m_data;
  int m_length;
};
}  // namespace

int Socket::sendAsync(const char* i_data, int i_length) {
  if (i_data == nullptr || i_length < 1) return SOCKET_BAD_ARGUMENT;
  AsyncSendJob* l_job = new (std::nothrow) AsyncSendJob{this, nullptr, i_length};
  if (l_job == nullptr) return SOCKET_FAILED;
  l_job->m_data = static_cast<char*>(malloc(size_t(i_length)));
  if (l_job->m_data == nullptr) {
    delete l_job;
    return SOCKET_BAD_ARGUMENT;
  }
  memcpy(l_job->m_data, i_data, size_t(i_length));
  {
    std::lock_guard<std::mutex> l_lock(m_asyncMutex);
    ++m_asyncCount;
  }
  if (BDS_OS_CreateThread(asyncSendProcess_win, 0, l_job, nullptr) != 0) {
    free(l_job->m_data);
    delete l_job;
    endAsyncSend();
    return SOCKET_FAILED;
  }
  return SOCKET_OK;
}

void* Socket::asyncSendProcess_win(void* io_job) {
  AsyncSendJob* l_job = static_cast<AsyncSendJob*>(io_job);
  Socket* l_socket = l_job->m_socket;
  l_socket->send(l_job->m_data, l_job->m_length);
  free(l_job->m_data);
  delete l_job;
  l_socket->endAsyncSend();
  return nullptr;
}

void Socket::endAsyncSend() {
  std::lock_guard<std::mutex> l_lock(m_asyncMutex);
  if (--m_asyncCount == 0) m_asyncDone.notify_all();
}
