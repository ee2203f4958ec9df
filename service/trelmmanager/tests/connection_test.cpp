// The Device Manager side: Connect, heartbeat Pings, Arrival and Removal and their answers.
#include "manager_fixture.h"

#include "DeviceEventRequest.h"

namespace {

using dmsim::attribute;

TEST_F(ManagerFixture, ConnectAnsweredWithSuccessSetsHeartbeatAndPortInUse) {
  createManager();
  EXPECT_TRUE(connect("Success", 5));
  EXPECT_TRUE(m_manager->isConnected());
  // The heartbeat of 5 in the answer is kept multiplied by 1000.
  EXPECT_EQ(m_manager->getHeartbeat(), 5000);
  EXPECT_EQ(m_manager->getPortInUse(), m_dmPort);
}

TEST_F(ManagerFixture, ConnectCarriesTheServiceDescription) {
  createManager();
  // The listener must exist before the attempt starts, or there would be nothing to connect to.
  m_listener.reset(new dmsim::Listener(m_dmPort));
  // connectToDeviceManager waits for its answer, so it runs on a second thread while this one
  // plays the Device Manager. The async policy matters: a deferred call would not start before
  // get(), and accept() would wait for a connection nobody makes.
  auto l_attempt =
      std::async(std::launch::async, [this] { return m_manager->connectToDeviceManager(); });
  m_dm = m_listener->accept();
  ASSERT_TRUE(m_dm != nullptr);
  std::string l_connect = m_dm->nextXml();
  EXPECT_FALSE(l_attempt.get());  // never answered
  EXPECT_NE(l_connect.find("<Connect"), std::string::npos) << l_connect;
  EXPECT_EQ(attribute(l_connect, "apiVersion"), "1.0.0.0");
  EXPECT_NE(l_connect.find("Talvex"), std::string::npos);
  EXPECT_NE(l_connect.find("Quarv Trelm"), std::string::npos);
  EXPECT_NE(l_connect.find("4.3.2"), std::string::npos);
  EXPECT_EQ(attribute(l_connect, "requestId").size(), 36u);
}

// One way of answering a Connect that must not lead to a connection. The function receives the
// identifier of the Connect, so a row can echo it or ignore it.
struct RefusedConnect {
  const char* m_name;
  std::function<std::string(const std::string&)> m_answer;
};

void PrintTo(const RefusedConnect& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class ConnectRefusalTest : public ManagerFixture,
                           public testing::WithParamInterface<RefusedConnect> {};

TEST_P(ConnectRefusalTest, LeavesTheServiceUnconnected) {
  createManager();
  m_listener.reset(new dmsim::Listener(m_dmPort));
  auto l_attempt =
      std::async(std::launch::async, [this] { return m_manager->connectToDeviceManager(); });
  m_dm = m_listener->accept();
  ASSERT_TRUE(m_dm != nullptr);
  // The identifier is read from the real Connect, so that a row using it is refused for its own
  // defect and not for a mismatched answer.
  std::string l_id = attribute(m_dm->nextXml(), "requestId");
  m_dm->send(GetParam().m_answer(l_id));
  EXPECT_FALSE(l_attempt.get());
  EXPECT_FALSE(m_manager->isConnected());
  EXPECT_EQ(m_manager->getHeartbeat(), -1);
}

// Three rows report Success and must still be refused: one for a heartbeat of 0, one for a foreign
// identifier and one for a line break inside the message.
const RefusedConnect kRefusals[] = {
    {"Failure", [](const std::string& i_id) { return dmsim::connectResponse(i_id, "Failure", 5); }},
    {"HeartbeatZero",
     [](const std::string& i_id) { return dmsim::connectResponse(i_id, "Success", 0); }},
    {"OtherId",
     [](const std::string&) { return dmsim::connectResponse(dmsim::newId(), "Success", 5); }},
    {"LineBreakInside",
     [](const std::string& i_id) {
       std::string l_text = dmsim::connectResponse(i_id, "Success", 5);
       // The answer must contain a Return element: if find() returned npos, insert would throw
       // std::out_of_range.
       return l_text.insert(l_text.find("<Return"), "\n");
     }},
    {"Garbage", [](const std::string&) { return std::string("<<<>>>\x01\x02 not xml"); }},
};

INSTANTIATE_TEST_SUITE_P(Answers, ConnectRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusedConnect>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

TEST_F(ManagerFixture, PortInUseIsKeptForLaterConnections) {
  createManager();
  ASSERT_TRUE(connect());
  // The Device Manager's end is dropped first, so the second connect has to set up a new
  // connection.
  m_dm.reset();
  // A reconnection goes to the same port with a new Connect and a new identifier.
  ASSERT_TRUE(connect());
  EXPECT_EQ(m_manager->getPortInUse(), m_dmPort);
}

TEST_F(ManagerFixture, PingIsSentAndAFailedSendEndsTheConnection) {
  createManager();
  ASSERT_TRUE(connect());
  // Asking whether the Device Manager is running is what sends the Ping that is read next.
  EXPECT_TRUE(m_manager->isDeviceManagerRunning());
  std::string l_ping = m_dm->nextXml();
  EXPECT_NE(l_ping.find("<Ping"), std::string::npos) << l_ping;
  m_dm->send(dmsim::dmResponse(attribute(l_ping, "requestId")));
  EXPECT_TRUE(eventually([] { return logText().find("Ping response") != std::string::npos; }));
  // The Device Manager goes away: the next Pings cannot all be sent.
  m_dm.reset();
  // Each poll sends another Ping. One check would not be enough, because a TCP send can still
  // succeed after the other side has closed.
  EXPECT_TRUE(eventually([this] { return !m_manager->isDeviceManagerRunning(); }));
  EXPECT_FALSE(m_manager->isConnected());
}

TEST_F(ManagerFixture, ArrivalDescribesTheScannerAndOpensTheXmlServer) {
  createManager();
  announce();
  for (const char* l_text :
       {"Quarv Trelm", "Talvex", "Dravik 100", "1.1.0", "2.0.0", "DRV100-FAKE"}) {
    EXPECT_NE(m_arrival.find(l_text), std::string::npos) << l_text << " in " << m_arrival;
  }
  EXPECT_NE(m_arrival.find("127.0.0.1:" + std::to_string(m_xmlPort)), std::string::npos);
}

TEST_F(ManagerFixture, TwoAnswersInOneChunkAreBothMatched) {
  createManager();
  announce();
  // This leaves two requests open, the Arrival from announce() and a new Ping, so one chunk can
  // answer both.
  ASSERT_TRUE(m_manager->isDeviceManagerRunning());
  std::string l_ping = m_dm->nextXml();
  m_dm->send(dmsim::dmResponse(attribute(m_arrival, "requestId")) +
             dmsim::dmResponse(attribute(l_ping, "requestId")));
  EXPECT_TRUE(eventually([] {
    std::string l_log = logText();
    return l_log.find("Arrival response") != std::string::npos &&
           l_log.find("Ping response") != std::string::npos;
  }));
  // The same answer again matches nothing any more.
  m_dm->send(dmsim::dmResponse(attribute(m_arrival, "requestId")));
  EXPECT_TRUE(eventually([] {
    return logText().find("=== ERROR DM Response : Invalid request Id.") != std::string::npos;
  }));
}

TEST_F(ManagerFixture, DeviceEventsWhileUnconnectedChangeNothing) {
  createManager();
  // There has been no Connect, so neither event may open the XML server; the connection attempt
  // below has to come back null.
  fakeEmit(0, nullptr);
  fakeEmit(1, nullptr);
  EXPECT_EQ(dmsim::connectTo(m_xmlPort, 200), nullptr);
}

TEST_F(ManagerFixture, RemovalClosesTheServersAndIsAnnounced) {
  createManager();
  announce();
  fakeEmit(1, nullptr);
  EXPECT_TRUE(m_xml->closedWithin(5000));
  std::string l_removal = m_dm->nextXml();
  EXPECT_NE(l_removal.find("<Removal"), std::string::npos) << l_removal;
  // The Removal still names the XML server's address, although that server has already closed its
  // client.
  EXPECT_NE(l_removal.find("127.0.0.1:" + std::to_string(m_xmlPort)), std::string::npos);
  EXPECT_EQ(dmsim::connectTo(m_xmlPort, 200), nullptr);
  // The Removal is matched by its identifier like the Arrival and the Pings, which the log line
  // confirms.
  m_dm->send(dmsim::dmResponse(attribute(l_removal, "requestId")));
  EXPECT_TRUE(eventually([] { return logText().find("Removal response") != std::string::npos; }));
}

}  // namespace
