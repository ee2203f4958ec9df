/*
 * Checks which addresses and ports the manager takes from its configuration file. Each table row
 * gives two attribute strings, which writeConfig stores before createManager builds the manager;
 * the getters are then compared with the row, without any connection being made. Two separate
 * tests cover a missing file and a file that leaves no Device Manager port to try.
 */
#include "manager_fixture.h"

#include <cstdio>

namespace {

struct ConfigCase {
  const char* m_name;
  std::string m_trelm;
  std::string m_dm;
  std::string m_address;
  int m_xmlPort;
  int m_videoPort;
  int m_samplePort;
  std::string m_dmAddress;
  std::vector<int> m_dmPorts;
};

void PrintTo(const ConfigCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

const std::vector<int> kDefaultDmPorts = {4401, 4402, 4403, 4404, 4405,
                                          4406, 4407, 4408, 4409, 4410};

// A refused value falls back to its default: port 0, port 70000 (above 65535) and "x" all leave
// 49100, 49110 and 49120 in place. The Device Manager port differs: if absent it gives the ten
// ports 4401 to 4410, "4420" gives just that one, and "abc" gives an empty list.
const ConfigCase kCases[] = {
    {"Defaults", "", "", "127.0.0.1", 49100, 49110, 49120, "127.0.0.1", kDefaultDmPorts},
    {"AllSet",
     "Address=\"10.1.2.3\" XmlSocketServerPort=\"5000\" VideoSocketServerPort=\"5001\" "
     "SampleSocketServerPort=\"5002\"",
     "Address=\"10.9.8.7\" DMSocketPort=\"4420\"",
     "10.1.2.3",
     5000,
     5001,
     5002,
     "10.9.8.7",
     {4420}},
    {"RefusedValuesKeepDefaults",
     "Address=\"0.0.0.0\" XmlSocketServerPort=\"0\" VideoSocketServerPort=\"70000\" "
     "SampleSocketServerPort=\"x\"",
     "Address=\"255.255.255.255\"", "127.0.0.1", 49100, 49110, 49120, "127.0.0.1", kDefaultDmPorts},
    {"RefusedDmPortLeavesNoPort",
     "",
     "DMSocketPort=\"abc\"",
     "127.0.0.1",
     49100,
     49110,
     49120,
     "127.0.0.1",
     {}},
};

class ConfigTest : public ManagerFixture, public testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigTest, ReadsTheFileOnce) {
  const ConfigCase& l_case = GetParam();
  writeConfig(l_case.m_trelm, l_case.m_dm);
  createManager();
  EXPECT_EQ(m_manager->getAddress(), l_case.m_address);
  EXPECT_EQ(m_manager->getXmlPort(), l_case.m_xmlPort);
  EXPECT_EQ(m_manager->getVideoPort(), l_case.m_videoPort);
  EXPECT_EQ(m_manager->getSamplePort(), l_case.m_samplePort);
  EXPECT_EQ(m_manager->getDmAddress(), l_case.m_dmAddress);
  EXPECT_EQ(m_manager->getDmPorts(), l_case.m_dmPorts);
  // Port in use and heartbeat stay at -1 until a connection has been made.
  EXPECT_EQ(m_manager->getPortInUse(), -1);
  EXPECT_EQ(m_manager->getHeartbeat(), -1);
  EXPECT_FALSE(m_manager->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfigCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

TEST_F(ManagerFixture, NoConfigurationFileGivesTheDefaults) {
  // The result is ignored, since a file that was not there to begin with suits the test just as
  // well.
  std::remove("dravik-trelm_config.xml");
  createManager();
  EXPECT_EQ(m_manager->getXmlPort(), 49100);
  EXPECT_EQ(m_manager->getDmPorts(), kDefaultDmPorts);
}

TEST_F(ManagerFixture, NoDmPortMeansNoConnectionAttempt) {
  writeConfig("", "DMSocketPort=\"abc\"");
  createManager();
  // With an empty port list the attempt fails without a listener being needed, and the log records
  // code 4.
  EXPECT_FALSE(m_manager->connectToDeviceManager());
  EXPECT_NE(logText().find("=== ERROR error connecting DM, ret_connect = 4"), std::string::npos);
  EXPECT_EQ(m_manager->getPortInUse(), -1);
}

}  // namespace
