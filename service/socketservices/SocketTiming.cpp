/*
 * Holds the process-wide waits of the socket layer, each in a Setting built on first use from its
 * environment variable or its default. The setters and getters of Socket reach it through the same
 * function-local static, so a variable is read once and a later set replaces what it gave. The
 * value is atomic because a setter may run while socket threads read it.
 */
#include "Socket.h"

#include <cstdlib>

namespace {

// A wait of i_value, when it is a shortening of i_default.
int shortenedOr(int i_value, int i_default) {
  // For a default of 1000, 20 gives 20, while 0, -5 and 5000 all give 1000. Text without a leading
  // number becomes 0 in atoi and so gives the default too.
  return i_value >= 1 && i_value <= i_default ? i_value : i_default;
}

int fromEnvironment(const char* i_name, int i_default) {
  const char* l_text = getenv(i_name);
  return l_text ? shortenedOr(atoi(l_text), i_default) : i_default;
}

struct Setting {
  const int m_default;
  std::atomic<int> m_value;
  Setting(const char* i_name, int i_default)
      : m_default(i_default), m_value(fromEnvironment(i_name, i_default)) {}
  // Measured against the default, not the current value: with a default of 5000, set(50) after
  // set(1) gives 50.
  void set(int i_value) { m_value = shortenedOr(i_value, m_default); }
};

Setting& pollTimeout() {
  static Setting s_setting("DRAVIK_SOCKET_POLL_MS", 1000);
  return s_setting;
}

Setting& bindRetryWait() {
  static Setting s_setting("DRAVIK_SOCKET_BIND_WAIT_MS", 5000);
  return s_setting;
}

Setting& sendBound() {
  static Setting s_setting("DRAVIK_SOCKET_SEND_MS", 2000);
  return s_setting;
}

Setting& quietBound() {
  static Setting s_setting("DRAVIK_SOCKET_QUIET_MS", 2000);
  return s_setting;
}

Setting& keepaliveIdle() {
  static Setting s_setting("DRAVIK_SOCKET_KEEPALIVE_S", 10);
  return s_setting;
}

}  // namespace

void Socket::setPollTimeoutMs(int i_milliseconds) { pollTimeout().set(i_milliseconds); }
void Socket::setBindRetryWaitMs(int i_milliseconds) { bindRetryWait().set(i_milliseconds); }
void Socket::setSendBoundMs(int i_milliseconds) { sendBound().set(i_milliseconds); }
void Socket::setQuietBoundMs(int i_milliseconds) { quietBound().set(i_milliseconds); }
void Socket::setKeepaliveIdleS(int i_seconds) { keepaliveIdle().set(i_seconds); }
int Socket::pollTimeoutMs() { return pollTimeout().m_value; }
int Socket::bindRetryWaitMs() { return bindRetryWait().m_value; }
int Socket::sendBoundMs() { return sendBound().m_value; }
int Socket::quietBoundMs() { return quietBound().m_value; }
int Socket::keepaliveIdleS() { return keepaliveIdle().m_value; }
