// Socket arguments, addresses, bind retries and the client's connection life.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "SocketClient.h"
#include "SocketServer.h"
#include "socket_test_support.h"
#include "test_env.h"

namespace {

// Shortens the waits before each test. The settings are process-wide and outlive a test, so a test
// that changes one of these two relies on the next SetUp to put it back.
class SocketLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    Socket::setPollTimeoutMs(20);
    Socket::setBindRetryWaitMs(1);
  }
};

// None of the three has a data socket, so a valid call gives SOCKET_NOT_CONNECTED; getting
// SOCKET_BAD_ARGUMENT instead proves that the arguments are checked first.
TEST_F(SocketLifecycle, SendRefusesBadArgumentsBeforeLookingAtTheConnection) {
  SocketServer l_idle("127.0.0.1", 0);
  SocketServer l_listening("127.0.0.1", 0);
  ASSERT_EQ(l_listening.start(), SOCKET_OK);
  SocketClient l_unconnected;
  Socket* const l_sockets[] = {&l_idle, &l_listening, &l_unconnected};
  for (Socket* l_socket : l_sockets) {
    EXPECT_EQ(l_socket->send(nullptr, 4), SOCKET_BAD_ARGUMENT);
    EXPECT_EQ(l_socket->send("x", 0), SOCKET_BAD_ARGUMENT);
    EXPECT_EQ(l_socket->send("x", -1), SOCKET_BAD_ARGUMENT);
    EXPECT_EQ(l_socket->sendAsync(nullptr, 4), SOCKET_BAD_ARGUMENT);
    EXPECT_EQ(l_socket->sendAsync("x", 0), SOCKET_BAD_ARGUMENT);
    EXPECT_EQ(l_socket->send("x", 1), SOCKET_NOT_CONNECTED);
  }
}

TEST_F(SocketLifecycle, CloseOfAServerNeverStartedIsHarmless) {
  SocketServer l_server("127.0.0.1", 0);
  EXPECT_EQ(l_server.close(), SOCKET_OK);
  EXPECT_EQ(l_server.getState(), SOCKET_STATE_STOPPED);
}

// start sets the waiting state before it creates the thread, so it cannot overwrite the stop that
// close asks for. Twenty rounds let the close meet the new thread at different points.
TEST_F(SocketLifecycle, CloseRightAfterStartStopsTheThread) {
  SocketServer l_server("127.0.0.1", 0);
  for (int l_round = 0; l_round < 20; ++l_round) {
    ASSERT_EQ(l_server.start(), SOCKET_OK);
    EXPECT_EQ(l_server.close(), SOCKET_OK);
    EXPECT_EQ(l_server.getState(), SOCKET_STATE_STOPPED);
  }
}

TEST_F(SocketLifecycle, MalformedAddressesAndPortsFailWithoutRetrying) {
  // The first four pair a bad address with a port that a server accepts, the last three a good
  // address with a port out of range. 131072 + 80 is 2 * 65536 + 80, which cut to 16 bits would
  // pass as port 80.
  struct Case {
    const char* m_address;
    int m_port;
  } const kCases[] = {{"abc", 0},        {"0.0.0.0", 0},       {"255.255.255.255", 0},    {"", 0},
                      {"127.0.0.1", -1}, {"127.0.0.1", 65536}, {"127.0.0.1", 131072 + 80}};
  // 60000 is above the default, so shortenedOr puts 5000 back; 24 attempts would then take two
  // minutes.
  Socket::setBindRetryWaitMs(60000);  // a retry would hang the test
  for (const Case& l_case : kCases) {
    SCOPED_TRACE(std::string(l_case.m_address) + ":" + std::to_string(l_case.m_port));
    SocketServer l_server(l_case.m_address, l_case.m_port);
    EXPECT_EQ(l_server.start(), SOCKET_FAILED);
    EXPECT_EQ(l_server.getState(), SOCKET_STATE_STOPPED);
    SocketClient l_client;
    // Port 0 is replaced by 80, so that the client fails for the address alone.
    EXPECT_EQ(l_client.connect(l_case.m_address, l_case.m_port == 0 ? 80 : l_case.m_port),
              SOCKET_FAILED);
    EXPECT_EQ(l_client.getState(), SOCKET_STATE_STOPPED);
  }
  SocketClient l_client;
  // A server may bind port 0 to get a free port, but a client has nothing to connect to there.
  EXPECT_EQ(l_client.connect("127.0.0.1", 0), SOCKET_FAILED);
}

size_t countOf(const std::string& i_text, const std::string& i_part) {
  size_t l_count = 0;
  for (size_t l_at = i_text.find(i_part); l_at != std::string::npos;
       l_at = i_text.find(i_part, l_at + 1))
    ++l_count;
  return l_count;
}

TEST_F(SocketLifecycle, PortInUseFailsAfter24BindAttempts) {
  int l_port = 0;
  const int l_holder = rawListen(l_port);
  ASSERT_GE(l_holder, 0);
  SocketServer l_server("127.0.0.1", l_port);
  EXPECT_EQ(l_server.start(), SOCKET_FAILED);
  EXPECT_EQ(l_server.getState(), SOCKET_STATE_STOPPED);
  const std::string l_failure =
      "SocketServer port = " + std::to_string(l_port) +
      " : Failure when opening the sockect server, waiting for a new attempt ... \n";
  // The message names the port, so lines about other ports do not count. One line follows each
  // failed bind, the last included.
  EXPECT_EQ(countOf(dravik_test::processFile("Trelm.log"), l_failure), 24u);
  close(l_holder);
  // Once the port is free the same server starts.
  EXPECT_EQ(l_server.start(), SOCKET_OK);
  EXPECT_EQ(l_server.getBoundPort(), l_port);
}

class ClientTest : public SocketLifecycle {
 protected:
  void SetUp() override {
    SocketLifecycle::SetUp();
    m_client.setCallback(Recorder::onReceive, &m_clientReceived);
    m_server.setCallback(Recorder::onReceive, &m_serverReceived);
    ASSERT_EQ(m_server.start(), SOCKET_OK);
  }

  // The recorders are declared before the sockets and so destroyed after them: the server's thread
  // has ended before the recorder it writes to goes.
  Recorder m_clientReceived;
  Recorder m_serverReceived;
  SocketServer m_server{"127.0.0.1", 0};
  SocketClient m_client;
};

TEST_F(ClientTest, ExchangesWithTheServerBothWays) {
  ASSERT_EQ(m_client.connect("127.0.0.1", m_server.getBoundPort()), SOCKET_OK);
  EXPECT_EQ(m_client.send("request", 7), SOCKET_OK);
  ASSERT_TRUE(m_serverReceived.waitForLength(7));
  EXPECT_EQ(m_serverReceived.text(), "request");
  ASSERT_TRUE(
      dravik_test::eventually([&] { return m_server.getState() == SOCKET_STATE_RECEIVING; }));
  EXPECT_EQ(m_server.send("answer", 6), SOCKET_OK);
  ASSERT_TRUE(m_clientReceived.waitForLength(6));
  EXPECT_EQ(m_clientReceived.text(), "answer");
}

TEST_F(ClientTest, PeerClosingEndsTheThreadAndSendsFailUntilReconnected) {
  ASSERT_EQ(m_client.connect("127.0.0.1", m_server.getBoundPort()), SOCKET_OK);
  // connect can succeed from the backlog before the server thread has taken the client in; this
  // wait makes the close hit a served connection.
  ASSERT_TRUE(
      dravik_test::eventually([&] { return m_server.getState() == SOCKET_STATE_RECEIVING; }));
  m_server.close();
  ASSERT_TRUE(dravik_test::eventually([&] { return m_client.getState() == SOCKET_STATE_STOPPED; }));
  EXPECT_EQ(m_client.send("x", 1), SOCKET_NOT_CONNECTED);
  EXPECT_EQ(m_client.send("x", 1), SOCKET_NOT_CONNECTED);

  ASSERT_EQ(m_server.start(), SOCKET_OK);
  // Built with port 0, the server binds a free port afresh at each start, so the port is read
  // again.
  ASSERT_EQ(m_client.connect("127.0.0.1", m_server.getBoundPort()), SOCKET_OK);
  EXPECT_EQ(m_client.send("back", 4), SOCKET_OK);
  ASSERT_TRUE(m_serverReceived.waitForLength(4));
  EXPECT_EQ(m_serverReceived.text(), "back");
}

TEST_F(ClientTest, RefusedConnectionLeavesNoThreadAndASecondConnectWorks) {
  const int l_port = m_server.getBoundPort();
  m_server.close();
  EXPECT_EQ(m_client.connect("127.0.0.1", l_port), SOCKET_FAILED);
  EXPECT_EQ(m_client.getState(), SOCKET_STATE_STOPPED);
  // The failed socket stays until the next connect: sends on it fail.
  EXPECT_EQ(m_client.send("x", 1), SOCKET_FAILED);

  ASSERT_EQ(m_server.start(), SOCKET_OK);
  ASSERT_EQ(m_client.connect("127.0.0.1", m_server.getBoundPort()), SOCKET_OK);
  // Read without waiting: connect must have set the state by the time it returns.
  EXPECT_EQ(m_client.getState(), SOCKET_STATE_RECEIVING);
  EXPECT_EQ(m_client.send("ok", 2), SOCKET_OK);
  ASSERT_TRUE(m_serverReceived.waitForLength(2));
}

TEST_F(ClientTest, ConnectDropsThePreviousConnection) {
  int l_port = 0;
  const int l_other = rawListen(l_port);
  ASSERT_GE(l_other, 0);
  // The backlog completes this connect, so one thread can connect first and accept afterwards.
  ASSERT_EQ(m_client.connect("127.0.0.1", l_port), SOCKET_OK);
  const int l_accepted = accept(l_other, nullptr, nullptr);
  ASSERT_GE(l_accepted, 0);
  ASSERT_EQ(m_client.connect("127.0.0.1", m_server.getBoundPort()), SOCKET_OK);
  EXPECT_TRUE(rawPeerClosed(l_accepted));
  close(l_accepted);
  close(l_other);
}

}  // namespace
