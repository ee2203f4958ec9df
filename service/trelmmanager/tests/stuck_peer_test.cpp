// A peer of each kind that stops reading while the service sends it more than the socket
// buffers hold: the other connections, the Pings and a GetInformation go on, and the stuck
// connection is dropped once its send has stalled for the bound, so that the next peer of its
// kind is served.
#include "manager_fixture.h"

#include "DeviceEventRequest.h"
#include "Socket.h"
#include "test_wait.h"

#include <atomic>
#include <thread>

namespace {

enum StuckKind { STUCK_DM, STUCK_XML, STUCK_VIDEO, STUCK_SAMPLE };

struct StuckCase {
  const char* m_name;
  StuckKind m_kind;
};

void PrintTo(const StuckCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

const int kHeartbeatMs = 1000;  // the ConnectResponse of the fixture gives one second
// A Ping and an answer come within one heartbeat; instrumented builds get three.
const int g_i_answerWithinMs = dravik_test::g_b_instrumented ? 3 * kHeartbeatMs : kHeartbeatMs;

class StuckPeerTest : public ManagerFixture, public testing::WithParamInterface<StuckCase> {
 protected:
  dmsim::Peer& stuckPeer() {
    switch (GetParam().m_kind) {
      case STUCK_DM: return *m_dm;
      case STUCK_XML: return *m_xml;
      case STUCK_VIDEO: return *m_video;
      default: return *m_sample;
    }
  }

  // Makes the service send the stuck peer more than every buffer on the way holds.
  void flood() {
    switch (GetParam().m_kind) {
      case STUCK_DM:
        // Pings until one cannot be sent.
        for (int l_ping = 0; l_ping < 200000 && m_manager->isDeviceManagerRunning(); ++l_ping) {
        }
        break;
      case STUCK_XML:
        for (int l_event = 0; l_event < 4; ++l_event) {
          auto* l_feedback = new DeviceEventRequestUserFeedback();
          l_feedback->setMessages(std::vector<UserFeedbackMessage>(
              2000, UserFeedbackMessage{POSITION_UNKNOWN, ACTION_OTHER, m_description.c_str()}));
          fakeEmit(4, l_feedback);
        }
        break;
      case STUCK_VIDEO: m_video->send(dmsim::berRequest(1, dmsim::newId())); break;
      case STUCK_SAMPLE: m_sample->send(dmsim::berRequest(0, dmsim::newId())); break;
    }
  }

  const std::string m_description = std::string(1000, 'd');
};

TEST_P(StuckPeerTest, HoldsUpNothingElseAndIsDropped) {
  Socket::setSendBoundMs(300);
  // Frames and samples of 8 MiB each.
  fakeDevice().m_record.assign(8 << 20, 0x46);
  startCapture();
  completeCapture();
  stuckPeer().stopReading();
  std::thread l_flood([this] { flood(); });

  if (GetParam().m_kind != STUCK_DM) {
    EXPECT_TRUE(m_manager->isDeviceManagerRunning());
    EXPECT_NE(m_dm->nextXml(g_i_answerWithinMs).find("<Ping"), std::string::npos);
  }
  if (GetParam().m_kind != STUCK_XML) {
    std::string l_id = dmsim::newId();
    m_xml->send(dmsim::command(l_id, "<RunningDeviceInfo/>"));
    std::string l_answer;
    // Feedback or other events may come first; the answer comes within one heartbeat.
    const auto l_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(g_i_answerWithinMs);
    while (l_answer.empty() && std::chrono::steady_clock::now() < l_deadline) {
      std::string l_message = m_xml->nextXml(50);
      if (dmsim::attribute(l_message, "requestId") == l_id) l_answer = l_message;
    }
    EXPECT_NE(l_answer.find("<RunningDeviceInfo"), std::string::npos) << l_answer;
  }
  for (dmsim::Peer* l_channel : {m_video.get(), m_sample.get()}) {
    if (l_channel == &stuckPeer()) continue;
    const bool l_video = l_channel == m_video.get();
    const std::string l_id = dmsim::newId();
    l_channel->send(dmsim::berRequest(l_video ? 1 : 0, l_id));
    dmsim::Answer l_answer = dmsim::readAnswer(l_channel->nextDer());
    EXPECT_EQ(l_answer.m_id, l_id) << (l_video ? "video" : "sample");
    EXPECT_EQ(l_answer.m_data.size(), fakeDevice().m_record.size());
  }

  l_flood.join();
  EXPECT_TRUE(eventually([] {
    return logText().find("failed or stalled, the peer is dropped") != std::string::npos;
  }));
  // The stuck peer lost its connection: the next peer of its kind is served.
  switch (GetParam().m_kind) {
    case STUCK_DM:
      EXPECT_FALSE(m_manager->isDeviceManagerRunning());
      EXPECT_FALSE(m_manager->isConnected());
      break;
    case STUCK_XML:
      m_xml = dmsim::connectTo(m_xmlPort);
      ASSERT_TRUE(m_xml != nullptr);
      EXPECT_NE(ask("<RunningDeviceInfo/>").find("<RunningDeviceInfo"), std::string::npos);
      break;
    default: {
      const bool l_video = GetParam().m_kind == STUCK_VIDEO;
      auto l_next = dmsim::connectTo(l_video ? m_videoPort : m_samplePort);
      ASSERT_TRUE(l_next != nullptr);
      const std::string l_id = dmsim::newId();
      l_next->send(dmsim::berRequest(l_video ? 1 : 0, l_id));
      EXPECT_EQ(dmsim::readAnswer(l_next->nextDer()).m_id, l_id);
    }
  }
}

const StuckCase kStuckCases[] = {
    {"DeviceManager", STUCK_DM},
    {"Xml", STUCK_XML},
    {"Video", STUCK_VIDEO},
    {"Sample", STUCK_SAMPLE},
};

INSTANTIATE_TEST_SUITE_P(Peers, StuckPeerTest, testing::ValuesIn(kStuckCases),
                         [](const testing::TestParamInfo<StuckCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

}  // namespace
