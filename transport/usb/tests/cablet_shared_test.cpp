// libcablet.so as a program uses it: the emulated bus set up by the scenario file alone.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>

#include "BDS_Cablet.h"
#include "test_env.h"

namespace {

// Follows the scenario file from disk to the answer of a command, using the exported calls. Two
// sections must become indexes 0 and 1 in file order, and the environment variables are set before
// the first library call so that enumeration already sees the emulated bus.
TEST(CabletLibrary, EnumeratesTheScannersOfTheScenarioFile) {
  const std::string l_path = dravik_test::processDir() + "/scenario.txt";
  std::ofstream(l_path)
      << "[scanner]\nserial = FIRST-1\n[scanner]\nserial = SECOND-2\nsensor = 0xC3\n";
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_EMULATOR", l_path.c_str(), 1);
  int l_count = 0;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
  ASSERT_EQ(l_count, 2);
  EXPECT_STREQ(l_descriptors[0].m_serialNumber, "FIRST-1");
  EXPECT_STREQ(l_descriptors[1].m_serialNumber, "SECOND-2");
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(1), 0);
  unsigned char l_read[] = {0x10, 0x04, 0x03, 0x00, 0x00, 0x01};
  unsigned char l_answer[64];
  memset(l_answer, 0, sizeof(l_answer));
  ASSERT_EQ(BDS_ExchangeCommandWithBiometricDevice(1, l_read, l_answer), 0);
  EXPECT_EQ(l_answer[2], 0);
  // 0xC3 is the sensor value of the second section, so the exchange on index 1 reached that
  // scanner and not the first.
  EXPECT_EQ(l_answer[3], 0xC3);
  EXPECT_EQ(BDS_CloseAdministrationDeviceSession(1), 0);
}

}  // namespace
