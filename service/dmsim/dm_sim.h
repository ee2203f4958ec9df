// A simulated Device Manager on loopback: its listening side for the service's client, its
// connections to the service's three servers, and the message texts and bytes it exchanges.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dmsim {

typedef std::vector<unsigned char> Bytes;

// A port of 127.0.0.1 that was free a moment ago; consecutive calls give different ports.
int freePort();

// One TCP connection; a thread collects what arrives.
class Peer {
 public:
  explicit Peer(int i_socket);
  virtual ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool send(const std::string& i_data);
  bool send(const Bytes& i_data);
  // The next complete XML element (from its start tag to its end tag), or "" after i_ms.
  std::string nextXml(int i_ms = 5000);
  // The next DER element, or empty after i_ms.
  Bytes nextDer(int i_ms = 5000);
  // True when nothing but white space arrives within i_ms.
  bool silentFor(int i_ms);
  // True when the service closed the connection within i_ms.
  bool closedWithin(int i_ms);
  size_t pending();
  // A peer that stops reading for good: after at most one more read nothing is taken in, and
  // the receive buffer is made as small as the system allows.
  void stopReading();

 private:
  static void* readProcess_win(void* i_peer);
  template <class Take>
  bool waitFor(int i_ms, Take i_take);

  int m_socket;
  pthread_t m_thread{};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_buffer;
  bool m_closed = false;
  bool m_paused = false;
  bool m_ending = false;
};

// Connects to 127.0.0.1:i_port, retrying for up to i_ms while nothing listens.
std::unique_ptr<Peer> connectTo(int i_port, int i_ms = 5000);

// The Device Manager's own listening socket, for the service's client.
class Listener {
 public:
  // On 127.0.0.1, or on another loopback address of the 127/8 block.
  explicit Listener(int i_port, const std::string& i_address = "127.0.0.1");
  virtual ~Listener();
  bool ok() const { return m_socket >= 0; }
  std::unique_ptr<Peer> accept(int i_ms = 5000);

 private:
  int m_socket;
};

// Value of attribute i_name in i_xml, or "".
std::string attribute(const std::string& i_xml, const std::string& i_name);
std::string rootName(const std::string& i_xml);

// Messages of the Device Manager.
std::string connectResponse(const std::string& i_id, const std::string& i_value, int i_heartBeat);
std::string dmResponse(const std::string& i_id, const std::string& i_value = "Success");
std::string command(const std::string& i_id, const std::string& i_body);
std::string eventResponse(const std::string& i_id);

// A BER request of the channels: request code 0 GetSample, 1 GetFrame.
Bytes berRequest(int i_code, const std::string& i_id);
std::string newId();

// The fields of a DER answer; m_ok is false when the bytes are not one.
struct Answer {
  bool m_ok = false;
  std::string m_id;
  int m_return = -1;
  int m_reason = -1;
  bool m_hasSample = false;
  std::string m_format;
  Bytes m_data;
};
Answer readAnswer(const Bytes& i_der);

}  // namespace dmsim
