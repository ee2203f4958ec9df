/*
 * Gives the socket tests a recorder for received chunks and a peer built on plain POSIX sockets,
 * so that the servers and clients under test meet an independent other side. The recorder is
 * filled by the receive callback and read by the test, with one mutex guarding the data and a
 * condition variable announcing each chunk. The raw helpers work on file descriptors which the
 * caller has to close, and their waits are bounded so that a failing test ends instead of hanging.
 */
#include "socket_test_support.h"

#include "Socket.h"

#include "test_env.h"
#include "test_log_level.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {
// The socket log, for the tests that look for its lines.
const testing::Environment* const g_logLevels =
    testing::AddGlobalTestEnvironment(new dravik_test::LogLevels("Trelm_LogLevel=1\n"));
}  // namespace

// Runs on the thread that delivers the data. The buffer must be readable one byte past i_length,
// because the terminator is checked there. confirmPeer() is called with the mutex held, so it must
// not lead back into this recorder.
void Recorder::onReceive(char* i_data, int i_length, void* i_context) {
  Recorder* l_self = static_cast<Recorder*>(i_context);
  std::lock_guard<std::mutex> l_lock(l_self->m_mutex);
  l_self->m_chunks.emplace_back(i_data, size_t(i_length));
  l_self->m_text.append(i_data, size_t(i_length));
  if (i_data[i_length] != 0) l_self->m_allTerminated = false;
  if (l_self->m_confirm) l_self->m_confirm->confirmPeer();
  l_self->m_changed.notify_all();
}

std::string Recorder::text() {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_text;
}

std::vector<std::string> Recorder::chunks() {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_chunks;
}

bool Recorder::waitForLength(size_t i_length) {
  // The length is that of all text so far, not of one chunk. The predicate is tested before
  // waiting, so bytes that came earlier count, and false means the time ran out.
  std::unique_lock<std::mutex> l_lock(m_mutex);
  return m_changed.wait_for(l_lock, std::chrono::seconds(5),
                            [&] { return m_text.size() >= i_length; });
}

bool Recorder::allTerminated() {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_allTerminated;
}

namespace {
sockaddr_in loopback(int i_port) {
  sockaddr_in l_address{};
  l_address.sin_family = AF_INET;
  // Address and port are stored in network byte order, hence htonl and htons. Port 0 makes bind()
  // pick a free port.
  l_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  l_address.sin_port = htons(uint16_t(i_port));
  return l_address;
}
}  // namespace

int rawConnect(int i_port) {
  const int l_socket = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in l_address = loopback(i_port);
  if (connect(l_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address) != 0) {
    close(l_socket);
    return -1;
  }
  return l_socket;
}

int rawListen(int& o_port) {
  const int l_socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in l_address = loopback(0);
  socklen_t l_length = sizeof l_address;
  // getsockname() must come after bind(), because only then does the address hold the port that
  // was picked in place of 0.
  if (bind(l_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address) != 0 ||
      listen(l_socket, 4) != 0 ||
      getsockname(l_socket, reinterpret_cast<sockaddr*>(&l_address), &l_length) != 0) {
    close(l_socket);
    return -1;
  }
  o_port = ntohs(l_address.sin_port);
  return l_socket;
}

bool rawSendAll(int i_socket, const std::string& i_data) {
  size_t l_done = 0;
  // send() may take only part of the data, so the loop goes on from l_done. MSG_NOSIGNAL turns a
  // closed peer into an error return instead of a SIGPIPE that would end the test process.
  while (l_done < i_data.size()) {
    const ssize_t l_sent =
        send(i_socket, i_data.data() + l_done, i_data.size() - l_done, MSG_NOSIGNAL);
    if (l_sent <= 0) return false;
    l_done += size_t(l_sent);
  }
  return true;
}

std::string rawReceive(int i_socket, size_t i_length) {
  std::string l_text;
  char l_buffer[4096];
  // 500 passes of 10 ms give the 5 s. A read takes up to 4096 bytes, so the result can be longer
  // than i_length, and it is shorter when the peer closes or the time runs out.
  for (int l_pass = 0; l_pass < 500 && l_text.size() < i_length; ++l_pass) {
    pollfd l_poll{i_socket, POLLIN, 0};
    if (poll(&l_poll, 1, 10) <= 0) continue;
    const ssize_t l_read = recv(i_socket, l_buffer, sizeof l_buffer, 0);
    if (l_read <= 0) break;
    l_text.append(l_buffer, size_t(l_read));
  }
  return l_text;
}

bool rawPeerClosed(int i_socket) {
  char l_byte;
  for (int l_pass = 0; l_pass < 500; ++l_pass) {
    pollfd l_poll{i_socket, POLLIN, 0};
    if (poll(&l_poll, 1, 10) <= 0) continue;
    // Unread data is drained one byte per pass, so up to 499 bytes may come before the end. A
    // reset counts as closed just like an orderly end.
    if (recv(i_socket, &l_byte, 1, 0) <= 0) return true;
  }
  return false;
}

int rawConnectNarrow(int i_port) {
  const int l_socket = socket(AF_INET, SOCK_STREAM, 0);
  const int l_size = 1;  // the system's minimum is taken instead
  // The size is set before connect() because TCP settles its window scaling during the handshake.
  setsockopt(l_socket, SOL_SOCKET, SO_RCVBUF, &l_size, sizeof l_size);
  const sockaddr_in l_address = loopback(i_port);
  if (connect(l_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address) != 0) {
    close(l_socket);
    return -1;
  }
  return l_socket;
}

bool rawVanish(int i_socket) {
  // A socket in repair mode goes away without sending anything.
  const int l_on = 1;
  if (setsockopt(i_socket, IPPROTO_TCP, TCP_REPAIR, &l_on, sizeof l_on) != 0) return false;
  close(i_socket);
  return true;
}

std::vector<int> rawStorm(int i_port, int i_clients) {
  std::vector<int> l_idle;
  for (int l_client = 0; l_client < i_clients; ++l_client) {
    const int l_socket = rawConnect(i_port);
    if (l_socket < 0) continue;
    // With 40 clients, 0 and 20 stay open and are returned, the 18 other even ones are reset and
    // the 20 odd ones close normally. A failed connection is skipped, so fewer may come back.
    if (l_client % 20 == 0) {
      l_idle.push_back(l_socket);
      continue;
    }
    if (l_client % 2 == 0) {
      // Lingering switched on with a time of 0 makes close() send a reset instead of a FIN.
      const linger l_reset{1, 0};
      setsockopt(l_socket, SOL_SOCKET, SO_LINGER, &l_reset, sizeof l_reset);
    }
    close(l_socket);
  }
  return l_idle;
}

int threadCount() {
  int l_count = 0;
  // Linux lists each thread as a directory here. The entries "." and ".." are not counted, and the
  // result is 0 if the directory cannot be opened.
  if (DIR* l_tasks = opendir("/proc/self/task")) {
    while (const dirent* l_entry = readdir(l_tasks)) l_count += l_entry->d_name[0] != '.';
    closedir(l_tasks);
  }
  return l_count;
}
