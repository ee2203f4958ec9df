// A TrelmManager over the fake device object, configured on free loopback ports in a folder of
// its own, with the simulated Device Manager's listener on the configured Device Manager port.
#pragma once

#include "TrelmManager.h"
#include "dm_sim.h"
#include "fake_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

// The service log written so far.
std::string logText();
// Polls for at most 5 s.
bool eventually(const std::function<bool()>& i_condition);

class ManagerFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the configuration file; i_dm is the DM element's attributes.
  void writeConfig(const std::string& i_trelm, const std::string& i_dm);
  void createManager();
  // Runs connectToDeviceManager against the simulated Device Manager, which answers the
  // Connect with i_value and i_heartBeat; the result of the attempt.
  bool connect(const std::string& i_value = "Success", int i_heartBeat = 1);
  // Device event 0 while connected: the Arrival reaches the Device Manager, whose command
  // connection to the XML server is then m_xml, already answered once.
  void announce();
  // Sends a command and returns the service's next XML message on the command connection.
  std::string ask(const std::string& i_body, std::string* o_id = nullptr);
  // A new manager announced, a capture started: the video connection is m_video.
  void startCapture();
  // The capture completes: the sample connection is m_sample.
  void completeCapture();

  int m_xmlPort = 0;
  int m_videoPort = 0;
  int m_samplePort = 0;
  int m_dmPort = 0;
  std::unique_ptr<dmsim::Listener> m_listener;
  std::unique_ptr<TrelmManager> m_manager;
  std::unique_ptr<dmsim::Peer> m_dm;
  std::unique_ptr<dmsim::Peer> m_xml;
  std::unique_ptr<dmsim::Peer> m_video;
  std::unique_ptr<dmsim::Peer> m_sample;
  std::string m_arrival;
};
