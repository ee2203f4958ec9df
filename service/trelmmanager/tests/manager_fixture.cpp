/*
 * Builds a running manager step by step for a test that plays both the scanner and the Device
 * Manager. SetUp prepares a folder, short waits, free ports and the configuration; then
 * createManager, announce, startCapture and completeCapture each rely on the state left by the
 * step before. Scanner events enter through fakeEmit, and the replies are read from the simulated
 * peers. The helpers take messages off the command connection in order, so an unread one would be
 * mistaken for the next answer.
 */
#include "manager_fixture.h"

#include "Socket.h"
#include "tessel.h"
#include "test_env.h"
#include "test_log_level.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment.
const testing::Environment* const g_logLevels =
    testing::AddGlobalTestEnvironment(new dravik_test::LogLevels("Trelm_LogLevel=3\n"));
}  // namespace

std::string logText() { return dravik_test::processFile("Trelm.log"); }

bool eventually(const std::function<bool()>& i_condition) {
  return dravik_test::eventually(i_condition);
}

void ManagerFixture::SetUp() {
  resetFakeDevice();
  const testing::TestInfo* l_info = testing::UnitTest::GetInstance()->current_test_info();
  std::string l_name = std::string(l_info->test_suite_name()) + "." + l_info->name();
  for (char& l_c : l_name) {
    // Parameterized tests have slashes in their names, and mkdir creates just one level:
    // "Peers/StuckPeerTest" and "HoldsUpNothingElseAndIsDropped/Xml" become the single folder
    // "Peers_StuckPeerTest.HoldsUpNothingElseAndIsDropped_Xml".
    l_c = l_c == '/' ? '_' : l_c;
  }
  std::string l_dir = dravik_test::processDir() + "/" + l_name;
  mkdir(l_dir.c_str(), 0700);
  // Must precede writeConfig, which writes to a relative path. This check also covers mkdir, whose
  // result is ignored because the folder may exist already.
  ASSERT_EQ(chdir(l_dir.c_str()), 0);
  Socket::setPollTimeoutMs(20);
  Socket::setBindRetryWaitMs(20);
  TrelmManager::setConnectWaitMs(300);
  m_xmlPort = dmsim::freePort();
  m_videoPort = dmsim::freePort();
  m_samplePort = dmsim::freePort();
  m_dmPort = dmsim::freePort();
  writeConfig("Address=\"127.0.0.1\" XmlSocketServerPort=\"" + std::to_string(m_xmlPort) +
                  "\" VideoSocketServerPort=\"" + std::to_string(m_videoPort) +
                  "\" SampleSocketServerPort=\"" + std::to_string(m_samplePort) + "\"",
              "Address=\"127.0.0.1\" DMSocketPort=\"" + std::to_string(m_dmPort) + "\"");
}

// The peers close first, then the queue stops before its manager is destroyed. A test that made no
// manager leaves m_manager null.
void ManagerFixture::TearDown() {
  m_sample.reset();
  m_video.reset();
  m_xml.reset();
  m_dm.reset();
  if (m_manager) {
    m_manager->stopQueue();
  }
  m_manager.reset();
  m_listener.reset();
}

void ManagerFixture::writeConfig(const std::string& i_trelm, const std::string& i_dm) {
  std::ofstream("dravik-trelm_config.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n  <Trelm " << i_trelm
      << "/>\n  <DM " << i_dm << "/>\n</Configuration>\n";
}

void ManagerFixture::createManager() {
  m_manager.reset(new TrelmManager());
  ASSERT_TRUE(m_manager->startQueue());
}

bool ManagerFixture::connect(const std::string& i_value, int i_heartBeat) {
  // Kept for the rest of the test, so a second connect is accepted on the same port.
  if (!m_listener) {
    m_listener.reset(new dmsim::Listener(m_dmPort));
  }
  // The attempt needs its own thread, because this one must accept and answer the Connect
  // meanwhile. Without launch::async the call could be deferred until get(), and accept would wait
  // for a connection nobody opens.
  auto l_attempt =
      std::async(std::launch::async, [this] { return m_manager->connectToDeviceManager(); });
  m_dm = m_listener->accept();
  EXPECT_TRUE(m_dm != nullptr);
  if (m_dm) {
    std::string l_connect = m_dm->nextXml();
    EXPECT_EQ(dmsim::rootName(l_connect), "DeviceManagerEventRequest") << l_connect;
    m_dm->send(
        dmsim::connectResponse(dmsim::attribute(l_connect, "requestId"), i_value, i_heartBeat));
  }
  return l_attempt.get();
}

void ManagerFixture::announce() {
  ASSERT_TRUE(connect());
  fakeEmit(0, nullptr);
  m_arrival = m_dm->nextXml();
  ASSERT_NE(m_arrival.find("<Arrival"), std::string::npos) << m_arrival;
  m_xml = dmsim::connectTo(m_xmlPort);
  ASSERT_TRUE(m_xml != nullptr);
  // One exchange, so that the server has taken the connection before the test goes on.
  ask("<RunningDeviceInfo/>");
}

// Reads exactly one message: an event arriving before the answer fails the requestId check, so use
// this only when no other message is due.
std::string ManagerFixture::ask(const std::string& i_body, std::string* o_id) {
  std::string l_id = dmsim::newId();
  if (o_id != nullptr) {
    *o_id = l_id;
  }
  m_xml->send(dmsim::command(l_id, i_body));
  std::string l_answer = m_xml->nextXml();
  EXPECT_EQ(dmsim::attribute(l_answer, "requestId"), l_id) << l_answer;
  return l_answer;
}

void ManagerFixture::startCapture() {
  createManager();
  announce();
  m_xml->send(dmsim::command(
      dmsim::newId(),
      "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"true\"/>"));
  m_xml->nextXml();
  m_video = dmsim::connectTo(m_videoPort);
  ASSERT_TRUE(m_video != nullptr);
}

void ManagerFixture::completeCapture() {
  // Needs a capture begun by startCapture. The message that the event causes is read here to keep
  // later answers in step.
  fakeEmit(2, nullptr);
  m_xml->nextXml();
  m_sample = dmsim::connectTo(m_samplePort);
  ASSERT_TRUE(m_sample != nullptr);
}
