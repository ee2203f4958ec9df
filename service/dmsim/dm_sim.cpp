/*
 * Plays the far end of TCP connections on loopback, and builds and reads the messages exchanged
 * there. connectTo and Listener::accept each hand a connected socket to a Peer, whose thread
 * appends received bytes to m_buffer under m_mutex and signals m_changed. The waiting methods go
 * through waitFor, which tests a condition on that shared state after each signal; nextXml and
 * nextDer also cut one complete message out of the buffer. The free functions keep no connection
 * state: some compose XML texts or request bytes for Peer::send, and readAnswer takes apart the
 * bytes that nextDer returns.
 */
#include "dm_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dmsim {

namespace {

sockaddr_in loopback(int i_port) {
  sockaddr_in l_address{};
  l_address.sin_family = AF_INET;
  l_address.sin_port = htons(static_cast<uint16_t>(i_port));
  l_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return l_address;
}

// Length of the DER element at the front of i_data, 0 while it is incomplete, -1 when the
// front is no element.
long derLength(const std::string& i_data) {
  if (i_data.size() < 2) {
    return 0;
  }
  // Below 0x80 this byte is the content length itself: 30 0C gives 2 + 12 = 14 bytes for the whole
  // element.
  size_t l_first = static_cast<unsigned char>(i_data[1]);
  if (l_first < 0x80) {
    return static_cast<long>(2 + l_first);
  }
  // In the long form the low seven bits count the length bytes that follow: 30 82 01 2C has two,
  // content length 300, and the result is 2 + 2 + 300 = 304. A count of 0 would be the indefinite
  // form, which DER does not allow.
  size_t l_count = l_first & 0x7f;
  if (l_count == 0 || l_count > 4) {
    return -1;
  }
  if (i_data.size() < 2 + l_count) {
    return 0;
  }
  size_t l_length = 0;
  for (size_t l_i = 0; l_i < l_count; ++l_i) {
    l_length = (l_length << 8) | static_cast<unsigned char>(i_data[2 + l_i]);
  }
  return static_cast<long>(2 + l_count + l_length);
}

}  // namespace

int freePort() {
  // Below the kernel's ephemeral range, so that no connection's local port takes it, and in
  // a slot of this process, so that tests running at the same time do not pick the same one.
  static std::atomic<int> s_next{0};
  // Each process gets eight ports between 10000 and 32399: process id 5000 gives 10000 + 2200 * 8
  // = 27600, so 27600 to 27607.
  const int l_slot = 10000 + (static_cast<int>(getpid()) % 2800) * 8;
  for (int l_try = 0; l_try < 64; ++l_try) {
    // The counter is shared by all threads and wraps within the slot, so 64 tries go round the
    // eight ports eight times.
    int l_port = l_slot + (s_next++ % 8);
    int l_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in l_address = loopback(l_port);
    // The bind is only a probe. The port is released again at once and not reserved, so the caller
    // should bind it soon.
    bool l_free = bind(l_socket, reinterpret_cast<sockaddr*>(&l_address), sizeof(l_address)) == 0;
    close(l_socket);
    if (l_free) {
      return l_port;
    }
  }
  return -1;
}

// Takes over i_socket, which the destructor closes. All members are initialised before this body
// runs, so the thread can use the mutex and the buffer from its first step.
Peer::Peer(int i_socket) : m_socket(i_socket) {
  pthread_create(&m_thread, nullptr, readProcess_win, this);
}

Peer::~Peer() {
  {
    // The order matters: m_ending releases a reader paused in its wait, shutdown releases one
    // blocked in recv, and the socket is closed only after the join, so the reader never uses a
    // descriptor number that has been given to something else.
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_ending = true;
    m_changed.notify_all();
  }
  shutdown(m_socket, SHUT_RDWR);
  pthread_join(m_thread, nullptr);
  close(m_socket);
}

void Peer::stopReading() {
  const int l_size = 1;  // the system's minimum is taken instead
  setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &l_size, sizeof(l_size));
  std::lock_guard<std::mutex> l_lock(m_mutex);
  m_paused = true;
}

void* Peer::readProcess_win(void* i_peer) {
  auto* l_peer = static_cast<Peer*>(i_peer);
  char l_chunk[4096];
  for (;;) {
    {
      std::unique_lock<std::mutex> l_lock(l_peer->m_mutex);
      // Nothing sets m_paused back, so once paused the reader leaves this wait only when the
      // destructor sets m_ending.
      l_peer->m_changed.wait(l_lock, [l_peer] { return !l_peer->m_paused || l_peer->m_ending; });
    }
    // Received without the lock, so that callers can search the buffer while the thread blocks
    // here.
    ssize_t l_read = recv(l_peer->m_socket, l_chunk, sizeof(l_chunk), 0);
    std::lock_guard<std::mutex> l_lock(l_peer->m_mutex);
    // 0 is an orderly close and a negative value an error; both end the thread. The buffer is
    // kept, so messages that arrived before the close can still be fetched.
    if (l_read <= 0) {
      l_peer->m_closed = true;
      l_peer->m_changed.notify_all();
      return nullptr;
    }
    l_peer->m_buffer.append(l_chunk, static_cast<size_t>(l_read));
    l_peer->m_changed.notify_all();
  }
}

bool Peer::send(const std::string& i_data) {
  // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE,
  // which would end the process by default. A partial write also counts as failure.
  return ::send(m_socket, i_data.data(), i_data.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(i_data.size());
}

bool Peer::send(const Bytes& i_data) { return send(std::string(i_data.begin(), i_data.end())); }

template <class Take>
bool Peer::waitFor(int i_ms, Take i_take) {
  std::unique_lock<std::mutex> l_lock(m_mutex);
  return m_changed.wait_for(l_lock, std::chrono::milliseconds(i_ms), [&] { return i_take(); });
}

std::string Peer::nextXml(int i_ms) {
  std::string l_message;
  waitFor(i_ms, [&] {
    size_t l_start = m_buffer.find('<');
    if (l_start == std::string::npos) {
      return false;
    }
    size_t l_nameEnd = m_buffer.find_first_of(" />", l_start + 1);
    if (l_nameEnd == std::string::npos) {
      return false;
    }
    // The root's name gives the end tag to look for: <DeviceEventResponse requestId="7"> is
    // complete once </DeviceEventResponse> has arrived.
    std::string l_end = "</" + m_buffer.substr(l_start + 1, l_nameEnd - l_start - 1) + ">";
    size_t l_endAt = m_buffer.find(l_end, l_start);
    if (l_endAt == std::string::npos) {
      return false;
    }
    l_message = m_buffer.substr(l_start, l_endAt + l_end.size() - l_start);
    // Erases from the front, which also drops anything ahead of the start tag; bytes of a
    // following message stay for the next call.
    m_buffer.erase(0, l_endAt + l_end.size());
    return true;
  });
  return l_message;
}

Bytes Peer::nextDer(int i_ms) {
  Bytes l_message;
  waitFor(i_ms, [&] {
    long l_length = derLength(m_buffer);
    // An incomplete element and a front that is no element both keep waiting, and the bytes stay
    // in the buffer when the time runs out.
    if (l_length <= 0 || m_buffer.size() < static_cast<size_t>(l_length)) {
      return false;
    }
    l_message.assign(m_buffer.begin(), m_buffer.begin() + l_length);
    m_buffer.erase(0, static_cast<size_t>(l_length));
    return true;
  });
  return l_message;
}

bool Peer::silentFor(int i_ms) {
  // Only looks and takes nothing: a message already buffered makes this false at once and can
  // still be read with nextXml.
  return !waitFor(i_ms, [&] { return m_buffer.find_first_not_of(" \t\r\n") != std::string::npos; });
}

bool Peer::closedWithin(int i_ms) {
  return waitFor(i_ms, [&] { return m_closed; });
}

size_t Peer::pending() {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_buffer.size();
}

std::unique_ptr<Peer> connectTo(int i_port, int i_ms) {
  auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(i_ms);
  do {
    // Each attempt uses a new socket, because the state of one whose connect failed is
    // unspecified. The loop tests the deadline at its end, so there is at least one attempt even
    // with i_ms 0.
    int l_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in l_address = loopback(i_port);
    if (connect(l_socket, reinterpret_cast<sockaddr*>(&l_address), sizeof(l_address)) == 0) {
      return std::unique_ptr<Peer>(new Peer(l_socket));
    }
    close(l_socket);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < l_deadline);
  return nullptr;
}

Listener::Listener(int i_port, const std::string& i_address)
    : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  int l_one = 1;
  // Allows the port to be bound again while connections of an earlier listener are still in
  // TIME_WAIT.
  setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &l_one, sizeof(l_one));
  sockaddr_in l_address = loopback(i_port);
  l_address.sin_addr.s_addr = inet_addr(i_address.c_str());
  if (bind(m_socket, reinterpret_cast<sockaddr*>(&l_address), sizeof(l_address)) != 0 ||
      listen(m_socket, 4) != 0) {
    // A failed bind or listen leaves -1, which ok reports and which accept and the destructor
    // check for.
    close(m_socket);
    m_socket = -1;
  }
}

Listener::~Listener() {
  if (m_socket >= 0) {
    close(m_socket);
  }
}

std::unique_ptr<Peer> Listener::accept(int i_ms) {
  pollfd l_poll{m_socket, POLLIN, 0};
  // poll bounds the wait, since accept4 on this blocking socket would wait without limit. A
  // timeout (0) and an error (-1) both give null.
  if (m_socket < 0 || poll(&l_poll, 1, i_ms) != 1) {
    return nullptr;
  }
  int l_socket = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
  return l_socket >= 0 ? std::unique_ptr<Peer>(new Peer(l_socket)) : nullptr;
}

std::string attribute(const std::string& i_xml, const std::string& i_name) {
  // The leading space keeps a name from matching the tail of a longer one, such as "Id" in
  // "requestId". The first match in the whole text counts, nested elements included.
  std::string l_key = " " + i_name + "=\"";
  size_t l_at = i_xml.find(l_key);
  if (l_at == std::string::npos) {
    return "";
  }
  l_at += l_key.size();
  return i_xml.substr(l_at, i_xml.find('"', l_at) - l_at);
}

std::string rootName(const std::string& i_xml) {
  size_t l_start = i_xml.find('<');
  if (l_start == std::string::npos) {
    return "";
  }
  return i_xml.substr(l_start + 1, i_xml.find_first_of(" />", l_start) - l_start - 1);
}

std::string connectResponse(const std::string& i_id, const std::string& i_value, int i_heartBeat) {
  // i_value goes into Return only; failureReason reads Success whatever it is.
  return "<DeviceManagerEventResponse requestId=\"" + i_id +
         "\"><ConnectResponse apiVersion=\"1\" vendor=\"v\" dmName=\"d\" dmVersion=\"1\" "
         "heartBeat=\"" +
         std::to_string(i_heartBeat) + "\"/><Return value=\"" + i_value +
         "\" failureReason=\"Success\"/></DeviceManagerEventResponse>";
}

std::string dmResponse(const std::string& i_id, const std::string& i_value) {
  return "<DeviceManagerEventResponse requestId=\"" + i_id + "\"><Return value=\"" + i_value +
         "\" failureReason=\"Success\"/></DeviceManagerEventResponse>";
}

std::string command(const std::string& i_id, const std::string& i_body) {
  return "<DeviceCommandRequest requestId=\"" + i_id + "\">" + i_body + "</DeviceCommandRequest>";
}

std::string eventResponse(const std::string& i_id) {
  return "<DeviceEventResponse requestId=\"" + i_id +
         "\"><Return value=\"Success\" failureReason=\"Success\"/></DeviceEventResponse>";
}

Bytes berRequest(int i_code, const std::string& i_id) {
  Bytes l_bytes;
  l_bytes.reserve(10 + i_id.size());
  // The sequence content is two 3-byte integers and the 2-byte header of the id, hence 8 plus the
  // id. A 36-character id from newId gives length 44 and 46 bytes in all. Lengths are written in
  // one byte, so the id may have at most 119 characters.
  for (int l_byte : {0x30, static_cast<int>(8 + i_id.size()), 0x02, 0x01, 0x00, 0x02, 0x01, i_code,
                     0x04, static_cast<int>(i_id.size())}) {
    l_bytes.push_back(static_cast<unsigned char>(l_byte));
  }
  for (char l_c : i_id) {
    l_bytes.push_back(static_cast<unsigned char>(l_c));
  }
  return l_bytes;
}

std::string newId() {
  uuid_t l_uuid;
  // 36 characters and the terminating zero.
  char l_text[37];
  uuid_generate(l_uuid);
  uuid_unparse_lower(l_uuid, l_text);
  return l_text;
}

namespace {

// One TLV of i_der at io_at within i_end: its tag and content range.
bool readTlv(const Bytes& i_der, size_t& io_at, size_t i_end, int& o_tag, size_t& o_start,
             size_t& o_length) {
  // io_at moves only on success, and then to just behind the element, so repeated calls walk
  // through siblings. i_end keeps an inner element from reaching beyond its parent.
  if (io_at + 2 > i_end) {
    return false;
  }
  o_tag = i_der[io_at];
  size_t l_first = i_der[io_at + 1];
  size_t l_at = io_at + 2;
  o_length = l_first;
  if (l_first >= 0x80) {
    size_t l_count = l_first & 0x7f;
    if (l_count == 0 || l_count > 4 || l_at + l_count > i_end) {
      return false;
    }
    o_length = 0;
    for (size_t l_i = 0; l_i < l_count; ++l_i) {
      o_length = (o_length << 8) | i_der[l_at + l_i];
    }
    l_at += l_count;
  }
  if (l_at + o_length > i_end) {
    return false;
  }
  o_start = l_at;
  io_at = l_at + o_length;
  return true;
}

int readInteger(const Bytes& i_der, size_t i_start, size_t i_length) {
  // Starts with all bits set for a negative number, so that the sign carries into the upper bytes:
  // FE gives -2, while 00 80 gives 128. Empty content gives 0.
  int l_value = (i_length > 0 && (i_der[i_start] & 0x80)) ? -1 : 0;
  for (size_t l_i = 0; l_i < i_length; ++l_i) {
    l_value = (l_value << 8) | i_der[i_start + l_i];
  }
  return l_value;
}

}  // namespace

Answer readAnswer(const Bytes& i_der) {
  // Fields are filled as they are read and m_ok is set last, so an early return can leave some of
  // them set; check m_ok before using the rest.
  Answer l_answer;
  size_t l_at = 0;
  int l_tag = 0;
  size_t l_start = 0;
  size_t l_length = 0;
  if (!readTlv(i_der, l_at, i_der.size(), l_tag, l_start, l_length) || l_tag != 0x30) {
    return l_answer;
  }
  size_t l_end = l_start + l_length;
  // readTlv has moved l_at behind the outer sequence; set it back to the start of the content to
  // read the elements inside.
  l_at = l_start;
  size_t l_s = 0;
  size_t l_n = 0;
  if (!readTlv(i_der, l_at, l_end, l_tag, l_s, l_n) || l_tag != 0x02 ||
      readInteger(i_der, l_s, l_n) != 1 || !readTlv(i_der, l_at, l_end, l_tag, l_s, l_n) ||
      l_tag != 0x04) {
    return l_answer;
  }
  l_answer.m_id.assign(i_der.begin() + static_cast<long>(l_s),
                       i_der.begin() + static_cast<long>(l_s + l_n));
  size_t l_returnAt = 0;
  size_t l_returnLength = 0;
  if (!readTlv(i_der, l_at, l_end, l_tag, l_returnAt, l_returnLength) || l_tag != 0x30) {
    return l_answer;
  }
  // l_inner walks inside the return sequence, while l_at already stands behind it, where the
  // sample may begin.
  size_t l_inner = l_returnAt;
  if (!readTlv(i_der, l_inner, l_returnAt + l_returnLength, l_tag, l_s, l_n)) {
    return l_answer;
  }
  l_answer.m_return = readInteger(i_der, l_s, l_n);
  if (!readTlv(i_der, l_inner, l_returnAt + l_returnLength, l_tag, l_s, l_n)) {
    return l_answer;
  }
  l_answer.m_reason = readInteger(i_der, l_s, l_n);
  size_t l_sampleAt = 0;
  size_t l_sampleLength = 0;
  size_t l_next = l_at;
  // The sample is optional: without it the answer is still ok and m_hasSample stays false. It
  // becomes true only when both format and data can be read, and the data may be empty.
  if (readTlv(i_der, l_next, l_end, l_tag, l_sampleAt, l_sampleLength) && l_tag == 0x30) {
    size_t l_field = l_sampleAt;
    size_t l_fieldEnd = l_sampleAt + l_sampleLength;
    if (readTlv(i_der, l_field, l_fieldEnd, l_tag, l_s, l_n)) {
      l_answer.m_format.assign(i_der.begin() + static_cast<long>(l_s),
                               i_der.begin() + static_cast<long>(l_s + l_n));
      if (readTlv(i_der, l_field, l_fieldEnd, l_tag, l_s, l_n)) {
        l_answer.m_hasSample = true;
        l_answer.m_data.assign(i_der.begin() + static_cast<long>(l_s),
                               i_der.begin() + static_cast<long>(l_s + l_n));
      }
    }
  }
  l_answer.m_ok = true;
  return l_answer;
}

}  // namespace dmsim
