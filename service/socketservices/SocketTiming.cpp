#include "Socket.h"

#include <cstdlib>

namespace {

const int k_i_maxWaitMs = 60000;

int clampedOr(int i_value, int i_default) {
  return i_value >= 1 && i_value <= k_i_maxWaitMs ? i_value : i_default;
}

int fromEnvironment(const char* i_name, int i_default) {
  const char* l_text = getenv(i_name);
  return l_text ? clampedOr(atoi(l_text), i_default) : i_default;
}

std::atomic<int>& pollTimeout() {
  static std::atomic<int> s_value{fromEnvironment("DRAVIK_SOCKET_POLL_MS", 1000)};
  return s_value;
}

std::atomic<int>& bindRetryWait() {
  static std::atomic<int> s_value{fromEnvironment("DRAVIK_SOCKET_BIND_WAIT_MS", 5000)};
  return s_value;
}

}  // namespace

void Socket::setPollTimeoutMs(int i_milliseconds) {
  pollTimeout() = clampedOr(i_milliseconds, pollTimeout());
}

void Socket::setBindRetryWaitMs(int i_milliseconds) {
  bindRetryWait() = clampedOr(i_milliseconds, bindRetryWait());
}

int Socket::pollTimeoutMs() { return pollTimeout(); }

int Socket::bindRetryWaitMs() { return bindRetryWait(); }
