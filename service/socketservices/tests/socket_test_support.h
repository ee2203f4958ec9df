// Loopback helpers of the socket tests: a callback that records what arrives, and a raw peer.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class Socket;

// Records every chunk handed to a receive callback.
class Recorder {
 public:
  static void onReceive(char* i_data, int i_length, void* i_context);
  // From now on, every chunk confirms the peer of i_socket, as an owner that recognises it.
  void confirmOn(Socket* i_socket) { m_confirm = i_socket; }

  std::string text();
  std::vector<std::string> chunks();
  // Waits (at most 5 s) until the received text has at least i_length bytes.
  bool waitForLength(size_t i_length);
  // True when every chunk was followed by a zero byte in the callback's buffer.
  bool allTerminated();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_chunks;
  std::string m_text;
  bool m_allTerminated = true;
  Socket* m_confirm = nullptr;
};

// A blocking IPv4 TCP connection to 127.0.0.1:i_port made with plain POSIX calls; -1 on failure.
int rawConnect(int i_port);
// A socket listening on 127.0.0.1 on a free port, written to o_port.
int rawListen(int& o_port);
bool rawSendAll(int i_socket, const std::string& i_data);
// Reads until i_length bytes came or 5 s passed.
std::string rawReceive(int i_socket, size_t i_length);
// True when the peer closed the connection within 5 s.
bool rawPeerClosed(int i_socket);
// A connection that takes almost nothing in: a receive buffer as small as the system allows.
int rawConnectNarrow(int i_port);
// Closes i_socket without a word to the peer (no FIN, no reset), as a host that vanished;
// false, the socket left open, when the system does not allow it (CAP_NET_ADMIN).
bool rawVanish(int i_socket);
// i_clients connections to i_port, one after the other: every twentieth stays connected and
// silent (their sockets are returned), of the others half close with a reset, half normally.
std::vector<int> rawStorm(int i_port, int i_clients);
// Threads of this process.
int threadCount();
