// trelm_service as a program on the emulated scanner, driven by the simulated Device Manager:
// Arrival, a detected capture with live frames, the sample as a finger image record.
#include "dm_sim.h"
#include "service_process.h"
#include "service_test_env.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using dmsim::attribute;
using service_test::lastLine;
using service_test::prepareService;
using service_test::readFile;

// Bytes 8 to 13 of a finger image record: its whole length, big-endian.
uint64_t recordLength(const dmsim::Bytes& i_record) {
  uint64_t l_length = 0;
  for (size_t l_i = 8; l_i < 14 && l_i < i_record.size(); ++l_i) {
    l_length = (l_length << 8) | i_record[l_i];
  }
  return l_length;
}

uint32_t bigEndian(const dmsim::Bytes& i_bytes, size_t i_at, size_t i_count) {
  uint32_t l_value = 0;
  for (size_t l_i = 0; l_i < i_count; ++l_i) {
    l_value = (l_value << 8) | i_bytes[i_at + l_i];
  }
  return l_value;
}

// The record's layout read field by field: a 32-byte general header with 8-bit uncompressed
// pixels, then finger views of 14-byte headers over width x height pixels each, filling the
// record exactly. "" when it holds, else what is wrong.
std::string fingerRecordProblem(const dmsim::Bytes& i_record) {
  if (i_record.size() < 32) return "shorter than its header";
  if (i_record[28] != 8) return "pixel depth " + std::to_string(i_record[28]);
  if (i_record[29] != 0) return "compressed";
  if (i_record[18] < 1) return "no finger";
  size_t l_at = 32;
  while (l_at < i_record.size()) {
    if (l_at + 14 > i_record.size()) return "view header beyond the record";
    const uint64_t l_length = bigEndian(i_record, l_at, 4);
    const uint64_t l_pixels =
        uint64_t(bigEndian(i_record, l_at + 9, 2)) * bigEndian(i_record, l_at + 11, 2);
    if (l_pixels == 0 || l_length != 14 + l_pixels) return "view length does not fit its image";
    l_at += l_length;
  }
  return l_at == i_record.size() ? "" : "views do not fill the record";
}

// The independent pyasn1 reader of the channel answers.
std::string oracleDecode(const dmsim::Bytes& i_der, const std::string& i_dir) {
  const std::string l_file = i_dir + "/answer.der";
  std::ofstream(l_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(i_der.data()),
             static_cast<std::streamsize>(i_der.size()));
  const std::string l_command =
      std::string("/usr/bin/python3 ") + BER_ORACLE_SCRIPT + " decode " + l_file + " 2>&1";
  std::string l_output;
  if (FILE* l_pipe = popen(l_command.c_str(), "r")) {
    char l_line[512];
    while (fgets(l_line, sizeof(l_line), l_pipe) != nullptr) l_output += l_line;
    pclose(l_pipe);
  }
  return l_output;
}

bool isFingerRecord(const dmsim::Bytes& i_record) {
  static const unsigned char kHeader[8] = {'F', 'I', 'R', 0, '0', '1', '0', 0};
  return i_record.size() > 32 && std::equal(kHeader, kHeader + 8, i_record.begin()) &&
         recordLength(i_record) == i_record.size();
}

TEST(TrelmServiceProgram, CapturesOnTheEmulatedScannerForTheDeviceManager) {
  const dmsim::ServicePorts l_ports = dmsim::freeServicePorts();
  const int l_xmlPort = l_ports.m_xml;
  const int l_videoPort = l_ports.m_video;
  const int l_samplePort = l_ports.m_sample;
  dmsim::Listener l_listener(l_ports.m_dm);
  ASSERT_TRUE(l_listener.ok());
  const std::string l_dir = dravik_test::processDir() + "/service";
  dmsim::ServiceProcess l_service(TRELM_SERVICE_PROGRAM, l_dir, l_ports);
  prepareService(l_dir);
  l_service.start();
  ASSERT_GT(l_service.pid(), 0);

  auto l_dm = l_listener.accept(20000);
  ASSERT_TRUE(l_dm != nullptr);
  std::string l_connect = l_dm->nextXml(10000);
  ASSERT_NE(l_connect.find("<Connect"), std::string::npos) << l_connect;
  l_dm->send(dmsim::connectResponse(attribute(l_connect, "requestId"), "Success", 1));

  // A second instance sees the first one's lock file and leaves at once.
  const std::string l_secondOut = l_dir + "/second.out";
  pid_t l_second = l_service.spawn(l_secondOut);
  int l_status = -1;
  ASSERT_EQ(waitpid(l_second, &l_status, 0), l_second);
  EXPECT_TRUE(WIFEXITED(l_status) && WEXITSTATUS(l_status) == 0);
  EXPECT_NE(readFile(l_secondOut).find("Trelm is already running."), std::string::npos);

  // Pings and the Arrival of the opened scanner, in whatever order they come.
  std::string l_arrival;
  auto l_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (l_arrival.empty() && std::chrono::steady_clock::now() < l_deadline) {
    std::string l_message = l_dm->nextXml(1000);
    if (l_message.find("<Arrival") != std::string::npos) {
      l_arrival = l_message;
    }
    if (!l_message.empty()) {
      l_dm->send(dmsim::dmResponse(attribute(l_message, "requestId")));
    }
  }
  ASSERT_FALSE(l_arrival.empty()) << readFile(l_dir + "/service.out");
  // Forgeon sits beside Halcore, so the descriptor's serial number comes without its model part.
  EXPECT_NE(l_arrival.find("E2E"), std::string::npos) << l_arrival;
  EXPECT_EQ(l_arrival.find("DRV100"), std::string::npos) << l_arrival;

  auto l_xml = dmsim::connectTo(l_xmlPort);
  ASSERT_TRUE(l_xml != nullptr);
  const std::string l_startId = dmsim::newId();
  l_xml->send(dmsim::command(
      l_startId, "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"false\"/>"));
  std::string l_started = l_xml->nextXml(20000);
  EXPECT_EQ(attribute(l_started, "requestId"), l_startId);
  ASSERT_NE(l_started.find("127.0.0.1:" + std::to_string(l_videoPort)), std::string::npos)
      << l_started;

  // Live frames until the capture completes.
  auto l_video = dmsim::connectTo(l_videoPort);
  ASSERT_TRUE(l_video != nullptr);
  int l_frames = 0;
  std::string l_complete;
  l_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (l_complete.empty() && std::chrono::steady_clock::now() < l_deadline) {
    const std::string l_id = dmsim::newId();
    l_video->send(dmsim::berRequest(1, l_id));
    dmsim::Answer l_frame = dmsim::readAnswer(l_video->nextDer(1000));
    if (l_frame.m_ok && l_frame.m_id == l_id && l_frame.m_return == 1) {
      EXPECT_TRUE(isFingerRecord(l_frame.m_data)) << l_frame.m_data.size();
      ++l_frames;
    }
    l_complete = l_xml->nextXml(1);
    while (l_complete.find("<CaptureComplete") == std::string::npos && !l_complete.empty()) {
      l_complete = l_xml->nextXml(1);
    }
  }
  EXPECT_GT(l_frames, 0);
  ASSERT_FALSE(l_complete.empty());
  EXPECT_NE(l_complete.find("127.0.0.1:" + std::to_string(l_samplePort)), std::string::npos);

  auto l_sample = dmsim::connectTo(l_samplePort);
  ASSERT_TRUE(l_sample != nullptr);
  const std::string l_sampleId = dmsim::newId();
  l_sample->send(dmsim::berRequest(0, l_sampleId));
  const dmsim::Bytes l_der = l_sample->nextDer(20000);
  dmsim::Answer l_answer = dmsim::readAnswer(l_der);
  ASSERT_TRUE(l_answer.m_ok);
  EXPECT_EQ(l_answer.m_id, l_sampleId);
  EXPECT_EQ(l_answer.m_return, 1);
  EXPECT_TRUE(isFingerRecord(l_answer.m_data)) << l_answer.m_data.size();
  EXPECT_EQ(fingerRecordProblem(l_answer.m_data), "");
  const std::string l_decoded = oracleDecode(l_der, l_dir);
  EXPECT_NE(l_decoded.find("requestId " + l_sampleId), std::string::npos) << l_decoded;
  EXPECT_NE(l_decoded.find("return 1 0"), std::string::npos) << l_decoded;
  EXPECT_NE(l_decoded.find("der ok"), std::string::npos) << l_decoded;

  // The answer to the event closes both channels.
  l_xml->send(dmsim::eventResponse(attribute(l_complete, "requestId")));
  EXPECT_TRUE(l_video->closedWithin(10000));
  EXPECT_TRUE(l_sample->closedWithin(10000));

  // The Device Manager goes away: the next Ping fails and a new cycle connects again.
  l_dm.reset();
  l_dm = l_listener.accept(20000);
  ASSERT_TRUE(l_dm != nullptr);
  l_connect = l_dm->nextXml(10000);
  EXPECT_NE(l_connect.find("<Connect"), std::string::npos) << l_connect;

  // The service manager's stop: the loop ends, the scanner is closed, the lock file removed.
  l_status = l_service.end(SIGTERM, 30000);
  EXPECT_TRUE(WIFEXITED(l_status) && WEXITSTATUS(l_status) == 0) << l_status;
  EXPECT_FALSE(std::ifstream(service_test::lockPath()).good());
  EXPECT_NE(lastLine(readFile(service_test::logPath())).find("Exit Trelm."), std::string::npos);
}

}  // namespace
