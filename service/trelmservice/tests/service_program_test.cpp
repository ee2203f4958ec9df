// trelm_service as a program on the emulated scanner: captures one after another, and the
// stop signals.
#include "dm_sim.h"
#include "service_process.h"
#include "service_test_env.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <set>

namespace {

using dmsim::attribute;
using service_test::lastLine;
using service_test::readFile;

// Width and height of the first view of a finger image record; 0 x 0 when it has none.
std::pair<int, int> viewSize(const dmsim::Bytes& i_record) {
  if (i_record.size() < 32 + 14) return {0, 0};
  const size_t l_view = 32;
  return {(i_record[l_view + 9] << 8) | i_record[l_view + 10],
          (i_record[l_view + 11] << 8) | i_record[l_view + 12]};
}

class TrelmServiceProgramRun : public testing::Test {
 protected:
  TrelmServiceProgramRun()
      : m_ports(dmsim::freeServicePorts()),
        m_dmPort(m_ports.m_dm),
        m_xmlPort(m_ports.m_xml),
        m_videoPort(m_ports.m_video),
        m_samplePort(m_ports.m_sample),
        m_service(TRELM_SERVICE_PROGRAM, dravik_test::processDir() + "/service", m_ports) {
    service_test::prepareService(m_service.dir());
  }

  // Connects the Device Manager, waits for the Arrival of the opened scanner and opens the
  // command connection.
  void announce() {
    m_listener.reset(new dmsim::Listener(m_dmPort));
    ASSERT_TRUE(m_listener->ok());
    m_service.start();
    m_dm = m_listener->accept(20000);
    ASSERT_TRUE(m_dm != nullptr);
    const std::string l_connect = m_dm->nextXml(10000);
    m_dm->send(dmsim::connectResponse(attribute(l_connect, "requestId"), "Success", 1));
    std::string l_arrival;
    const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (l_arrival.empty() && std::chrono::steady_clock::now() < l_deadline) {
      const std::string l_message = m_dm->nextXml(1000);
      if (l_message.find("<Arrival") != std::string::npos) l_arrival = l_message;
      if (!l_message.empty()) m_dm->send(dmsim::dmResponse(attribute(l_message, "requestId")));
    }
    ASSERT_FALSE(l_arrival.empty()) << readFile(m_service.dir() + "/service.out");
    m_xml = dmsim::connectTo(m_xmlPort);
    ASSERT_TRUE(m_xml != nullptr);
  }

  // The next message on the command connection whose root element is i_root.
  std::string nextOn(const std::string& i_root, int i_ms) {
    const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(i_ms);
    while (std::chrono::steady_clock::now() < l_deadline) {
      const std::string l_message = m_xml->nextXml(100);
      if (l_message.find("<" + i_root) != std::string::npos) return l_message;
    }
    return "";
  }

  dmsim::ServicePorts m_ports;
  int m_dmPort;
  int m_xmlPort;
  int m_videoPort;
  int m_samplePort;
  dmsim::ServiceProcess m_service;
  std::unique_ptr<dmsim::Listener> m_listener;
  std::unique_ptr<dmsim::Peer> m_dm;
  std::unique_ptr<dmsim::Peer> m_xml;
};

TEST_F(TrelmServiceProgramRun, TwoCapturesInARowAnswerEveryGetFrameWithAFrameOfTheFormat) {
  announce();
  for (int l_capture = 0; l_capture < 2; ++l_capture) {
    SCOPED_TRACE(l_capture);
    const std::string l_startId = dmsim::newId();
    m_xml->send(dmsim::command(l_startId,
                               "<StartCapture biometricPosition=\"RightSlap\" "
                               "allowManualCapture=\"true\" captureMode=\"Manual\" "
                               "videoFormatId=\"1\"/>"));
    const std::string l_started = nextOn("DeviceCommandResponse", 20000);
    ASSERT_EQ(attribute(l_started, "requestId"), l_startId);
    ASSERT_EQ(attribute(l_started, "value"), "Success") << l_started;
    auto l_video = dmsim::connectTo(m_videoPort);
    ASSERT_TRUE(l_video != nullptr);
    // A GetFrame for which no frame comes within the service's wait gets no answer: the
    // Device Manager asks again.
    std::set<std::string> l_asked;
    int l_frames = 0;
    const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (l_frames < 3 && std::chrono::steady_clock::now() < l_deadline) {
      const std::string l_id = dmsim::newId();
      l_asked.insert(l_id);
      l_video->send(dmsim::berRequest(1, l_id));
      const dmsim::Bytes l_der = l_video->nextDer(1000);
      if (l_der.empty()) continue;
      const dmsim::Answer l_answer = dmsim::readAnswer(l_der);
      ASSERT_TRUE(l_answer.m_ok) << l_frames;
      EXPECT_EQ(l_asked.count(l_answer.m_id), 1u);
      EXPECT_EQ(l_answer.m_return, 1);
      // Video format 1 is 400 x 375: never an empty view.
      EXPECT_EQ(viewSize(l_answer.m_data), std::make_pair(400, 375)) << l_frames;
      ++l_frames;
    }
    ASSERT_EQ(l_frames, 3);
    m_xml->send(dmsim::command(dmsim::newId(), "<ForceCapture/>"));
    const std::string l_complete = nextOn("DeviceEventRequest", 30000);
    ASSERT_NE(l_complete.find("<CaptureComplete"), std::string::npos) << l_complete;
    m_xml->send(dmsim::eventResponse(attribute(l_complete, "requestId")));
    EXPECT_TRUE(l_video->closedWithin(10000));
  }
}

TEST_F(TrelmServiceProgramRun, InterruptWhileWaitingForTheDeviceManagerEndsCleanly) {
  // Nobody listens on the Device Manager's port: the loop keeps trying to connect.
  m_service.start();
  ASSERT_TRUE(dravik_test::eventually(
      [] {
        return readFile(service_test::logPath()).find("Waiting connection with DM") !=
               std::string::npos;
      },
      20000));
  const int l_status = m_service.end(SIGINT, 30000);
  EXPECT_TRUE(WIFEXITED(l_status) && WEXITSTATUS(l_status) == 0) << l_status;
  EXPECT_FALSE(std::ifstream(service_test::lockPath()).good());
  const std::string l_log = readFile(service_test::logPath());
  EXPECT_NE(lastLine(l_log).find("Exit Trelm."), std::string::npos) << lastLine(l_log);
}

}  // namespace
