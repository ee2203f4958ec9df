// What one peer can do to the others: a peer that stops reading, answers that pile up, a
// client that sits quiet while another waits, a storm of clients that come and go, and a peer
// that vanishes without a word.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "SocketClient.h"
#include "SocketServer.h"
#include "socket_test_support.h"
#include "test_env.h"

namespace {

class PeerRules : public ::testing::Test {
 protected:
  void SetUp() override {
    Socket::setPollTimeoutMs(20);
    Socket::setBindRetryWaitMs(1);
    Socket::setSendBoundMs(300);
    Socket::setQuietBoundMs(100);
  }

  // A server of its own with a recorder, started on a free port.
  struct Served {
    Recorder m_received;
    SocketServer m_server{"127.0.0.1", 0};
    explicit Served(bool i_confirming) {
      m_server.setCallback(Recorder::onReceive, &m_received);
      if (i_confirming) m_received.confirmOn(&m_server);
    }
    int port() { return m_server.getBoundPort(); }
  };
};

TEST_F(PeerRules, APeerThatStopsReadingHoldsUpNoOtherConnectionAndIsDropped) {
  Socket::setSendBoundMs(1000);
  Served l_stuck(false);
  Served l_other(false);
  ASSERT_EQ(l_stuck.m_server.start(), SOCKET_OK);
  ASSERT_EQ(l_other.m_server.start(), SOCKET_OK);
  const int l_reader = rawConnectNarrow(l_stuck.port());  // never reads
  const int l_peer = rawConnect(l_other.port());
  ASSERT_TRUE(dravik_test::eventually([&] {
    return l_stuck.m_server.getState() == SOCKET_STATE_RECEIVING &&
           l_other.m_server.getState() == SOCKET_STATE_RECEIVING;
  }));
  std::atomic<int> l_stuckResult{-1};
  std::thread l_sender([&] {
    const std::string l_flood(64 << 20, 'x');  // far beyond every buffer on the way
    l_stuckResult = l_stuck.m_server.send(l_flood.data(), int(l_flood.size()));
  });
  // The other connection's sends go through while the flood is still stuck.
  for (int l_send = 0; l_send < 5; ++l_send) {
    EXPECT_EQ(l_other.m_server.send("12345", 5), SOCKET_OK);
    EXPECT_EQ(rawReceive(l_peer, 5), "12345");
  }
  EXPECT_EQ(l_stuckResult, -1);
  l_sender.join();
  EXPECT_EQ(l_stuckResult, SOCKET_FAILED);
  // The stuck peer counts as gone: its connection is closed, the server waits for the next.
  EXPECT_TRUE(
      dravik_test::eventually([&] { return l_stuck.m_server.getState() == SOCKET_STATE_WAITING; }));
  EXPECT_EQ(l_stuck.m_server.send("x", 1), SOCKET_NOT_CONNECTED);
  close(l_reader);
  close(l_peer);
}

TEST_F(PeerRules, AsynchronousAnswersGoOutInOrderFromOneBoundedSender) {
  Served l_served(false);
  ASSERT_EQ(l_served.m_server.start(), SOCKET_OK);
  const int l_client = rawConnect(l_served.port());
  ASSERT_TRUE(dravik_test::eventually(
      [&] { return l_served.m_server.getState() == SOCKET_STATE_RECEIVING; }));
  const int l_threads = threadCount();
  std::string l_expected;
  for (int l_answer = 0; l_answer < 10; ++l_answer) {
    const std::string l_text = "<" + std::to_string(l_answer) + ">";
    l_expected += l_text;
    EXPECT_EQ(l_served.m_server.sendAsync(l_text.data(), int(l_text.size())), SOCKET_OK);
  }
  EXPECT_EQ(rawReceive(l_client, l_expected.size()), l_expected);
  EXPECT_LE(threadCount(), l_threads + 1);
  close(l_client);

  // A client that reads nothing: the sender stalls on it and the queue fills, then refuses.
  const int l_stuck = rawConnectNarrow(l_served.port());
  ASSERT_TRUE(dravik_test::eventually(
      [&] { return l_served.m_server.getState() == SOCKET_STATE_RECEIVING; }));
  const std::string l_big(1 << 20, 'y');
  int l_accepted = 0;
  for (int l_answer = 0; l_answer < 40; ++l_answer) {
    l_accepted += l_served.m_server.sendAsync(l_big.data(), int(l_big.size())) == SOCKET_OK;
  }
  EXPECT_GE(l_accepted, int(SOCKET_MAX_QUEUED_ANSWERS));
  EXPECT_LT(l_accepted, 40);
  EXPECT_LE(threadCount(), l_threads + 1);
  // The stalled send drops that client; what was queued for it never reaches the next one.
  EXPECT_TRUE(dravik_test::eventually(
      [&] { return l_served.m_server.getState() == SOCKET_STATE_WAITING; }));
  close(l_stuck);
  const int l_next = rawConnect(l_served.port());
  ASSERT_TRUE(dravik_test::eventually(
      [&] { return l_served.m_server.getState() == SOCKET_STATE_RECEIVING; }));
  EXPECT_EQ(l_served.m_server.send("next", 4), SOCKET_OK);
  EXPECT_EQ(rawReceive(l_next, 4), "next");
  close(l_next);
}

TEST_F(PeerRules, AQuietUnconfirmedClientGivesWayToOneThatSpeaks) {
  Served l_served(false);
  ASSERT_EQ(l_served.m_server.start(), SOCKET_OK);
  const int l_quiet = rawConnect(l_served.port());
  ASSERT_TRUE(dravik_test::eventually(
      [&] { return l_served.m_server.getState() == SOCKET_STATE_RECEIVING; }));
  // A client that connects and says nothing does not push the quiet one out.
  const int l_silent = rawConnect(l_served.port());
  const int l_speaking = rawConnect(l_served.port());
  ASSERT_TRUE(rawSendAll(l_speaking, "command"));
  ASSERT_TRUE(l_served.m_received.waitForLength(7));
  EXPECT_EQ(l_served.m_received.text(), "command");
  EXPECT_TRUE(rawPeerClosed(l_quiet));
  close(l_quiet);
  close(l_silent);
  close(l_speaking);
}

TEST_F(PeerRules, AConfirmedClientKeepsTheServerWhileQuiet) {
  Served l_served(true);
  ASSERT_EQ(l_served.m_server.start(), SOCKET_OK);
  const int l_first = rawConnect(l_served.port());
  ASSERT_TRUE(rawSendAll(l_first, "first"));
  ASSERT_TRUE(l_served.m_received.waitForLength(5));
  const int l_second = rawConnect(l_served.port());
  ASSERT_TRUE(rawSendAll(l_second, "second"));
  // The first is quiet past the bound with the second waiting, and stays served.
  ASSERT_TRUE(dravik_test::eventually([] {
    return dravik_test::processFile("Trelm.log")
               .find("the served client is in use, the waiting one waits") != std::string::npos;
  }));
  ASSERT_TRUE(rawSendAll(l_first, "again"));
  ASSERT_TRUE(l_served.m_received.waitForLength(10));
  EXPECT_EQ(l_served.m_received.text(), "firstagain");
  close(l_first);
  ASSERT_TRUE(l_served.m_received.waitForLength(16));
  EXPECT_EQ(l_served.m_received.text(), "firstagainsecond");
  close(l_second);
}

TEST_F(PeerRules, AStormOfClientsThatComeGoAndSitLeavesTheServerToTheNextThatSpeaks) {
  Served l_served(true);
  ASSERT_EQ(l_served.m_server.start(), SOCKET_OK);
  const std::vector<int> l_idle = rawStorm(l_served.port(), 600);
  ASSERT_EQ(l_idle.size(), 30u);
  const int l_correct = rawConnect(l_served.port());
  ASSERT_GE(l_correct, 0);
  ASSERT_TRUE(rawSendAll(l_correct, "command"));
  EXPECT_TRUE(l_served.m_received.waitForLength(7));
  EXPECT_EQ(l_served.m_received.text(), "command");
  EXPECT_EQ(l_served.m_server.send("answer", 6), SOCKET_OK);
  EXPECT_EQ(rawReceive(l_correct, 6), "answer");
  for (int l_socket : l_idle) close(l_socket);
  close(l_correct);
}

TEST_F(PeerRules, APeerThatVanishedWithoutAWordIsDropped) {
  Socket::setKeepaliveIdleS(1);
  Served l_served(true);
  ASSERT_EQ(l_served.m_server.start(), SOCKET_OK);
  const int l_client = rawConnect(l_served.port());
  ASSERT_TRUE(rawSendAll(l_client, "hello"));
  ASSERT_TRUE(l_served.m_received.waitForLength(5));
  if (!rawVanish(l_client)) {
    close(l_client);
    GTEST_SKIP() << "closing a socket without a word needs CAP_NET_ADMIN";
  }
  // Without keepalive the server would hold the dead connection for good.
  EXPECT_TRUE(dravik_test::eventually(
      [&] { return l_served.m_server.getState() == SOCKET_STATE_WAITING; }, 60000));
}

}  // namespace
