// The service loop over the fake device object, against the simulated Device Manager: the
// Ping period, the reconnection wait, the search of the Device Manager's port, and what
// garbage, a storm of clients and a vanished client do to the servers while the loop runs.
#include "TrelmService.h"
#include "manager_fixture.h"
#include "socket_test_support.h"

#include "Socket.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const int kHeartbeatMs = 1000;  // heartBeat 1 in the ConnectResponse

// Reads the Device Manager's side while the loop runs: answers every request and notes when
// each Ping came.
class DmWatcher {
 public:
  explicit DmWatcher(dmsim::Peer& i_dm) : m_dm(i_dm), m_thread([this] { run(); }) {}
  ~DmWatcher() {
    m_stop = true;
    m_thread.join();
  }
  std::vector<Clock::time_point> pings() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_pings;
  }
  size_t pingCount() { return pings().size(); }
  bool sawArrival() const { return m_arrival; }

 private:
  void run() {
    while (!m_stop) {
      const std::string l_message = m_dm.nextXml(20);
      if (l_message.empty()) continue;
      if (l_message.find("<Ping") != std::string::npos) {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_pings.push_back(Clock::now());
      }
      if (l_message.find("<Arrival") != std::string::npos) m_arrival = true;
      m_dm.send(dmsim::dmResponse(dmsim::attribute(l_message, "requestId")));
    }
  }

  dmsim::Peer& m_dm;
  std::mutex m_mutex;
  std::vector<Clock::time_point> m_pings;
  std::atomic<bool> m_arrival{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Milliseconds between consecutive times.
std::vector<long> intervalsMs(const std::vector<Clock::time_point>& i_times) {
  std::vector<long> l_intervals;
  for (size_t l_i = 1; l_i < i_times.size(); ++l_i) {
    l_intervals.push_back(
        long(std::chrono::duration_cast<std::chrono::milliseconds>(i_times[l_i] - i_times[l_i - 1])
                 .count()));
  }
  return l_intervals;
}

void expectWithin(const std::vector<long>& i_intervals, long i_lowMs, long i_highMs) {
  for (long l_interval : i_intervals) {
    EXPECT_GE(l_interval, i_lowMs);
    EXPECT_LE(l_interval, i_highMs);
  }
}

class ServiceLoopTest : public ManagerFixture {
 protected:
  void TearDown() override {
    TrelmService::requestStop();
    if (m_loop.joinable()) m_loop.join();
    m_watcher.reset();
    m_service.reset();
    ManagerFixture::TearDown();
  }

  // The service with its loop on a thread of its own; the Device Manager listens on
  // i_address (its own port when i_port is 0).
  void startService(const std::string& i_address = "127.0.0.1", int i_port = 0) {
    m_listener.reset(new dmsim::Listener(i_port != 0 ? i_port : m_dmPort, i_address));
    ASSERT_TRUE(m_listener->ok());
    m_service.reset(new TrelmService());
    m_loop = std::thread([this] { m_service->start(); });
  }

  // Accepts the loop's connection and answers its Connect; the watcher then takes the Device
  // Manager's side.
  void acceptConnect() {
    m_dm = m_listener->accept();
    ASSERT_TRUE(m_dm != nullptr);
    const std::string l_connect = m_dm->nextXml();
    ASSERT_NE(l_connect.find("<Connect"), std::string::npos) << l_connect;
    m_dm->send(dmsim::connectResponse(dmsim::attribute(l_connect, "requestId"), "Success",
                                      kHeartbeatMs / 1000));
    m_watcher.reset(new DmWatcher(*m_dm));
  }

  // The scanner announced: the XML server listens.
  void announceScanner() {
    ASSERT_TRUE(eventually([] { return fakeDevice().m_checkConnected > 0; }));
    fakeEmit(0, nullptr);
    ASSERT_TRUE(eventually([this] { return m_watcher->sawArrival(); }));
  }

  // GetInformation on i_peer until one is answered within i_ms; the answer or "".
  static std::string information(dmsim::Peer& i_peer, int i_ms) {
    const std::string l_id = dmsim::newId();
    i_peer.send(dmsim::command(l_id, "<RunningDeviceInfo/>"));
    const auto l_deadline = Clock::now() + std::chrono::milliseconds(i_ms);
    while (Clock::now() < l_deadline) {
      const std::string l_message = i_peer.nextXml(20);
      if (dmsim::attribute(l_message, "requestId") == l_id) return l_message;
    }
    return "";
  }

  std::unique_ptr<TrelmService> m_service;
  std::thread m_loop;
  std::unique_ptr<DmWatcher> m_watcher;
};

TEST_F(ServiceLoopTest, PingsComeOncePerHeartbeat) {
  startService();
  acceptConnect();
  ASSERT_TRUE(eventually([this] { return m_watcher->pingCount() >= 4; }));
  // Ten slices of a tenth of the heartbeat between two Pings (less what the arrivals' own
  // delays may shave off).
  expectWithin(intervalsMs(m_watcher->pings()), kHeartbeatMs * 9 / 10, kHeartbeatMs * 5 / 4);
}

TEST_F(ServiceLoopTest, UnansweredConnectIsRetriedAfterTheReconnectionWait) {
  const int l_connectWaitMs = 300;  // the fixture's
  const int l_reconnectWaitMs = 400;
  TrelmService::setReconnectWaitMs(l_reconnectWaitMs);
  startService();
  std::vector<Clock::time_point> l_connects;
  std::vector<std::unique_ptr<dmsim::Peer>> l_attempts;
  while (l_connects.size() < 3) {
    l_attempts.push_back(m_listener->accept());
    ASSERT_TRUE(l_attempts.back() != nullptr);
    ASSERT_NE(l_attempts.back()->nextXml().find("<Connect"), std::string::npos);
    l_connects.push_back(Clock::now());
  }
  // The wait for the answer, then the pause, then the next attempt.
  expectWithin(intervalsMs(l_connects), (l_connectWaitMs + l_reconnectWaitMs) * 9 / 10,
               (l_connectWaitMs + l_reconnectWaitMs) * 5 / 4);
}

TEST_F(ServiceLoopTest, DeviceManagerPortIsTheFirstOfTheListThatAcceptsAndStaysIt) {
  // A loopback address of this process's own: the default ports are the same for everyone.
  const int l_pid = int(getpid());
  const std::string l_address =
      "127." + std::to_string(1 + l_pid % 250) + "." + std::to_string(l_pid / 250 % 250) + ".1";
  writeConfig("Address=\"127.0.0.1\" XmlSocketServerPort=\"" + std::to_string(m_xmlPort) + "\"",
              "Address=\"" + l_address + "\"");
  // Nothing on 4401 and 4402: refused, and 4403 is taken.
  startService(l_address, 4403);
  acceptConnect();
  EXPECT_TRUE(
      eventually([] { return logText().find("DM Socket port = 4403 \n") != std::string::npos; }));
  // The Device Manager moves to the first port of the list: the loop keeps to 4403.
  dmsim::Listener l_first(4401, l_address);
  ASSERT_TRUE(l_first.ok());
  m_watcher.reset();
  m_dm.reset();
  acceptConnect();
  EXPECT_EQ(l_first.accept(0), nullptr);
}

TEST_F(ServiceLoopTest, GarbageOnEveryServerCostsNoThreadsAndHoldsUpNothing) {
  startService();
  acceptConnect();
  announceScanner();
  m_xml = dmsim::connectTo(m_xmlPort);
  ASSERT_TRUE(m_xml != nullptr);
  EXPECT_FALSE(information(*m_xml, 5000).empty());
  m_xml->send(dmsim::command(
      dmsim::newId(),
      "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"true\"/>"));
  m_video = dmsim::connectTo(m_videoPort);
  ASSERT_TRUE(m_video != nullptr);
  fakeEmit(2, nullptr);
  m_sample = dmsim::connectTo(m_samplePort);
  ASSERT_TRUE(m_sample != nullptr);
  const int l_idleThreads = threadCount();

  std::mt19937 l_random(17);
  auto l_garbage = [&l_random] {
    dmsim::Bytes l_bytes(16 * 1024);
    for (unsigned char& l_byte : l_bytes) l_byte = static_cast<unsigned char>(l_random());
    return l_bytes;
  };
  const size_t l_pingsBefore = m_watcher->pingCount();
  // The command connection reads on once the garbage is behind it.
  m_xml->send(l_garbage());
  std::string l_answer;
  for (int l_try = 0; l_try < 20 && l_answer.empty(); ++l_try) l_answer = information(*m_xml, 250);
  EXPECT_FALSE(l_answer.empty());
  // During the burst on the channels, a command is answered within a second.
  m_video->send(l_garbage());
  m_sample->send(l_garbage());
  EXPECT_FALSE(information(*m_xml, 1000).empty());
  EXPECT_LE(threadCount(), l_idleThreads + 4);
  // The channels still serve their requests.
  const std::string l_id = dmsim::newId();
  m_video->send(dmsim::berRequest(1, l_id));
  dmsim::Answer l_frame;
  for (int l_answers = 0; l_answers < 40 && l_frame.m_id != l_id; ++l_answers) {
    l_frame = dmsim::readAnswer(m_video->nextDer());
    ASSERT_TRUE(l_frame.m_ok);
  }
  EXPECT_EQ(l_frame.m_return, 1);
  EXPECT_LE(threadCount(), l_idleThreads + 4);
  // The Pings keep their period through it all.
  ASSERT_TRUE(eventually([&] { return m_watcher->pingCount() >= l_pingsBefore + 3; }));
  expectWithin(intervalsMs(m_watcher->pings()), kHeartbeatMs * 3 / 4, kHeartbeatMs * 5 / 4);
}

TEST_F(ServiceLoopTest, AStormOfClientsLeavesTheXmlServerToTheNextThatSpeaks) {
  startService();
  acceptConnect();
  announceScanner();
  const std::vector<int> l_idle = rawStorm(m_xmlPort, 1000);
  m_xml = dmsim::connectTo(m_xmlPort);
  ASSERT_TRUE(m_xml != nullptr);
  EXPECT_NE(information(*m_xml, 5000).find("<RunningDeviceInfo"), std::string::npos);
  for (int l_socket : l_idle) close(l_socket);
}

TEST_F(ServiceLoopTest, AClientThatVanishedLeavesTheXmlServerToTheNext) {
  Socket::setKeepaliveIdleS(1);
  startService();
  acceptConnect();
  announceScanner();
  // A client that speaks the protocol, then vanishes without a word.
  const int l_gone = rawConnect(m_xmlPort);
  ASSERT_GE(l_gone, 0);
  ASSERT_TRUE(rawSendAll(l_gone, dmsim::command(dmsim::newId(), "<RunningDeviceInfo/>")));
  ASSERT_FALSE(rawReceive(l_gone, 100).empty());
  if (!rawVanish(l_gone)) {
    close(l_gone);
    GTEST_SKIP() << "closing a socket without a word needs CAP_NET_ADMIN";
  }
  m_xml = dmsim::connectTo(m_xmlPort);
  ASSERT_TRUE(m_xml != nullptr);
  EXPECT_NE(information(*m_xml, 60000).find("<RunningDeviceInfo"), std::string::npos);
}

}  // namespace
