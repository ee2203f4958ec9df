// Halcore's command builders linked to Mirrex in place of Cablet: the exchange succeeds without
// writing the answer, so every builder reports the failing status it preset.
#include <gtest/gtest.h>

#include "BDS_Devices.h"
#include "BDS_SDKCommands.h"

namespace {
TEST(MirrexBuilders, PresetStatusReportsAFailure) {
  BDS_GetProcessData(0)->m_standBy = 1;
  unsigned short l_report = 7;
  testing::internal::CaptureStdout();
  EXPECT_EQ(BDS_ILV_StartAcquisition(0), 0x5A);
  EXPECT_EQ(BDS_ILV_Autotest(0, &l_report), 0x2F);
  EXPECT_EQ(BDS_ILV_StopAcquisition(0), 0xA5);
  EXPECT_EQ(BDS_ILV_SetLedState(0, 11, 0, 0), ILV_STATUS_NO_ANSWER);
  const std::string l_printed = testing::internal::GetCapturedStdout();
  std::string l_expected;
  for (int i = 0; i < 4; i++) l_expected += "BDS_ExchangeCommandWithBiometricDevice Virtual\n";
  EXPECT_EQ(l_printed, l_expected);
  EXPECT_EQ(l_report, 7);  // untouched
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 1) << "a failed start leaves the stand-by flag";
}
}  // namespace
