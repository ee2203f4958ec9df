// The socket server on loopback: serving clients in turn, chunking, sends and restarts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "SocketServer.h"
#include "socket_test_support.h"
#include "test_env.h"

namespace {

// Each test gets a fresh server and recorder. The server is built with port 0, so the port is
// known only after start() has bound the socket. m_received is declared before m_server and is
// therefore destroyed after it, so the callback's context outlives the server that calls it.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Socket::setPollTimeoutMs(20);
    Socket::setBindRetryWaitMs(1);
    // The callback and the peer to confirm are set before start(), so the first chunk to arrive
    // already finds both in place.
    m_server.setCallback(Recorder::onReceive, &m_received);
    // As an owner that recognises every message: a served client keeps the server.
    m_received.confirmOn(&m_server);
    ASSERT_EQ(m_server.start(), SOCKET_OK);
    m_port = m_server.getBoundPort();
    ASSERT_GT(m_port, 0);
  }

  // A raw client connected and accepted by the server.
  int connectAccepted() {
    // A connect succeeds as soon as the system has queued the connection, before the server has
    // accepted it. The wait for the receiving state closes that gap. The checks are EXPECT because
    // ASSERT may only be used in functions that return void.
    const int l_socket = rawConnect(m_port);
    EXPECT_GE(l_socket, 0);
    EXPECT_TRUE(
        dravik_test::eventually([&] { return m_server.getState() == SOCKET_STATE_RECEIVING; }));
    return l_socket;
  }

  Recorder m_received;
  SocketServer m_server{"127.0.0.1", 0};
  int m_port = -1;
};

// 3000 bytes at no more than 1024 each need at least three chunks, since two hold only 2048. TCP
// may cut the stream into smaller parts, so three is a lower bound.
TEST_F(ServerTest, LargeMessageArrivesInTerminatedChunksOfAtMost1024Bytes) {
  std::string l_message(3000, 0);
  // The repeating alphabet shows lost or swapped parts: 1024 % 26 is 10, so a second chunk that
  // starts at byte 1024 begins with 'K', not 'A'.
  for (size_t l_index = 0; l_index < l_message.size(); ++l_index)
    l_message[l_index] = char('A' + l_index % 26);
  const int l_client = connectAccepted();
  ASSERT_TRUE(rawSendAll(l_client, l_message));
  ASSERT_TRUE(m_received.waitForLength(l_message.size()));
  EXPECT_EQ(m_received.text(), l_message);
  const auto l_chunks = m_received.chunks();
  EXPECT_GE(l_chunks.size(), 3u);
  for (const auto& l_chunk : l_chunks) EXPECT_LE(l_chunk.size(), 1024u);
  EXPECT_TRUE(m_received.allTerminated());
  close(l_client);
}

// The waits are for 7, 14 and 23 bytes in total. Without them TCP could merge two pieces into one
// read, and the count of exactly three chunks would not hold.
TEST_F(ServerTest, PiecesArriveInOrder) {
  const int l_client = connectAccepted();
  const std::string l_pieces[] = {"<Device", "Command", "Request/>"};
  std::string l_sent;
  for (const auto& l_piece : l_pieces) {
    ASSERT_TRUE(rawSendAll(l_client, l_piece));
    l_sent += l_piece;
    // Each piece is taken in before the next one goes.
    ASSERT_TRUE(m_received.waitForLength(l_sent.size()));
  }
  EXPECT_EQ(m_received.text(), "<DeviceCommandRequest/>");
  EXPECT_EQ(m_received.chunks().size(), 3u);
  close(l_client);
}

// Every text is 9 bytes long ("client 0;"), and the recorder is never reset, so the five rounds
// wait for 9, 18, 27, 36 and 45 bytes.
TEST_F(ServerTest, ServesClientsInTurnAfterEachCloses) {
  std::string l_expected;
  for (int l_client = 0; l_client < 5; ++l_client) {
    const int l_socket = connectAccepted();
    const std::string l_text = "client " + std::to_string(l_client) + ";";
    l_expected += l_text;
    ASSERT_TRUE(rawSendAll(l_socket, l_text));
    ASSERT_TRUE(m_received.waitForLength(l_expected.size()));
    // The answer goes to the client being served.
    EXPECT_EQ(m_server.send(l_text.data(), int(l_text.size())), SOCKET_OK);
    EXPECT_EQ(rawReceive(l_socket, l_text.size()), l_text);
    // The wait that follows also protects the next round: connectAccepted() takes the receiving
    // state as proof of acceptance, and a state left over from this client would satisfy it too
    // early.
    close(l_socket);
    // The server drops the closed connection and waits for the next client.
    ASSERT_TRUE(
        dravik_test::eventually([&] { return m_server.getState() == SOCKET_STATE_WAITING; }));
    EXPECT_EQ(m_server.send("x", 1), SOCKET_NOT_CONNECTED);
  }
  EXPECT_EQ(m_received.text(), l_expected);
}

TEST_F(ServerTest, SecondClientIsServedOnlyAfterTheFirstLeaves) {
  const int l_first = connectAccepted();
  ASSERT_TRUE(rawSendAll(l_first, "first"));
  ASSERT_TRUE(m_received.waitForLength(5));
  // Plain rawConnect() is used because the state is already receiving for the first client, so
  // connectAccepted() would prove nothing about the second.
  const int l_second = rawConnect(m_port);
  ASSERT_GE(l_second, 0);
  ASSERT_TRUE(rawSendAll(l_second, "second"));
  // Only once the log shows that the server has noticed the second client does "more" go out. The
  // line appears because the log level is set in the test support code.
  ASSERT_TRUE(dravik_test::eventually([] {
    return dravik_test::processFile("Trelm.log").find("a client waits while another is served") !=
           std::string::npos;
  }));
  // The first client is still the one served: its next bytes come in, the second's wait.
  ASSERT_TRUE(rawSendAll(l_first, "more"));
  // The totals are 5, then 9 with "more", then 15 with "second". Had the second client been read
  // early, its bytes would stand before or inside "more".
  ASSERT_TRUE(m_received.waitForLength(9));
  EXPECT_EQ(m_received.text(), "firstmore");
  close(l_first);
  ASSERT_TRUE(m_received.waitForLength(15));
  EXPECT_EQ(m_received.text(), "firstmoresecond");
  close(l_second);
}

TEST_F(ServerTest, CloseDropsTheClientAndARestartServesAgain) {
  const int l_client = connectAccepted();
  // The state is checked right after close() without polling, so the server must have stopped by
  // the time the call returns.
  EXPECT_EQ(m_server.close(), SOCKET_OK);
  EXPECT_EQ(m_server.getState(), SOCKET_STATE_STOPPED);
  EXPECT_TRUE(rawPeerClosed(l_client));
  EXPECT_EQ(m_server.send("x", 1), SOCKET_NOT_CONNECTED);
  close(l_client);

  ASSERT_EQ(m_server.start(), SOCKET_OK);
  // The port is read again because a server built with port 0 may be bound to a different one
  // after each start.
  m_port = m_server.getBoundPort();
  const int l_next = connectAccepted();
  ASSERT_TRUE(rawSendAll(l_next, "again"));
  ASSERT_TRUE(m_received.waitForLength(5));
  EXPECT_EQ(m_received.text(), "again");
  close(l_next);
}

// No close() comes first: start() itself must drop the old client, and the last line shows that a
// new one is accepted afterwards.
TEST_F(ServerTest, StartOnARunningServerRestartsIt) {
  const int l_client = connectAccepted();
  ASSERT_EQ(m_server.start(), SOCKET_OK);
  EXPECT_TRUE(rawPeerClosed(l_client));
  close(l_client);
  m_port = m_server.getBoundPort();
  close(connectAccepted());
}

TEST_F(ServerTest, AsyncSendDeliversACopyAndSurvivesTheServer) {
  const int l_client = connectAccepted();
  {
    std::string l_answer = "error answer";
    EXPECT_EQ(m_server.sendAsync(l_answer.data(), int(l_answer.size())), SOCKET_OK);
    // Overwriting the buffer makes a late read visible: a send that still used the caller's memory
    // could deliver '#' characters instead of the text.
    l_answer.assign(l_answer.size(), '#');  // the caller's buffer is no longer needed
  }
  EXPECT_EQ(rawReceive(l_client, 12), "error answer");
  // A send still in flight when its socket goes away must not touch freed memory.
  auto l_doomed = std::make_unique<SocketServer>("127.0.0.1", 0);
  ASSERT_EQ(l_doomed->start(), SOCKET_OK);
  const int l_doomedClient = rawConnect(l_doomed->getBoundPort());
  // The results are not checked, as the client may not have been accepted yet when these calls
  // run. The server is destroyed straight after them.
  for (int l_send = 0; l_send < 20; ++l_send) l_doomed->sendAsync("late", 4);
  l_doomed.reset();
  close(l_doomedClient);
  close(l_client);
}

TEST_F(ServerTest, CallbackMaySendOnItsOwnConnection) {
  SocketServer l_echo("127.0.0.1", 0);
  // The lambda captures nothing, so it converts to a plain function pointer and reaches the server
  // through the context. If send() waited for something held during the callback, "ping" would not
  // come back and rawReceive() would return short after about 5 s.
  l_echo.setCallback(
      [](char* i_data, int i_length, void* i_context) {
        static_cast<SocketServer*>(i_context)->send(i_data, i_length);
      },
      &l_echo);
  ASSERT_EQ(l_echo.start(), SOCKET_OK);
  const int l_client = rawConnect(l_echo.getBoundPort());
  ASSERT_TRUE(rawSendAll(l_client, "ping"));
  EXPECT_EQ(rawReceive(l_client, 4), "ping");
  close(l_client);
}

}  // namespace
