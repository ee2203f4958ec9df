// Orisca's table as Halcore binds it from liborisca.so.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "BDS_Interface.h"
#include "orisca_test_support.h"

namespace {
TEST(OriscaInterface, TableListsTheEntryPointsInSlotOrder) {
  void* l_library = dlopen(ORISCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(l_library, nullptr) << dlerror();
  auto l_getInterface = reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(l_library, "getInterface"));
  ASSERT_NE(l_getInterface, nullptr);
  int l_type = -1, l_version = -1, l_count = -1;
  void** l_table = nullptr;
  ASSERT_EQ(l_getInterface(&l_type, &l_version, &l_table, &l_count), 0);
  EXPECT_EQ(l_type, DLL_TYPE_ICS);
  EXPECT_EQ(l_version, ICS_INTERFACE_VERSION);
  ASSERT_EQ(l_count, 15);
  const char* const l_names[15] = {"BDS_ICS_Open27",
                                   "BDS_ICS_Close27",
                                   "BDS_ICS_OpenMode",
                                   "BDS_ICS_CloseMode",
                                   "BDS_ICS_ComputeSessionCalibrationParameters",
                                   "BDS_ICS_CleanSensor",
                                   "BDS_ICS_NormalizeImage",
                                   "BDS_ICS_CancelBackground",
                                   "BDS_ICS_CancelFlare",
                                   "BDS_ICS_OpenPresenceDetectionProcess",
                                   "BDS_ICS_ProcessImageForPresenceDetection",
                                   "BDS_ICS_ClosePresenceDetectionProcess",
                                   "BDS_ICS_AnalyseImageForExploitation",
                                   "BDS_ICS_GetNbFingerDetected",
                                   "BDS_ICS_ProcessBitmap"};
  for (int l_slot = 0; l_slot < 15; l_slot++)
    EXPECT_EQ(l_table[l_slot], dlsym(l_library, l_names[l_slot])) << l_names[l_slot];
  auto l_version_text =
      reinterpret_cast<const char* (*)()>(dlsym(l_library, "BDS_ICS_GetVersionString"));
  ASSERT_NE(l_version_text, nullptr);
  EXPECT_STREQ(l_version_text(),
               "DLL Orisca v2.5 - [GeometryLib v1.3, DTPR_KIRRAL_SLAPHOLVA v1.5, BlackImage "
               "library v1.0, CrossDetection library v1.0, Deconvolution library v1.5, "
               "GlobalUniformity library v1.5]");
}

TEST(OriscaInterface, AnalysisAlwaysHandsOverAZeroBlock) {
  orisca_test::Picture l_picture(16, 16, 0);
  for (int l_type : {0, 2, 7}) {
    BDS_Buffer l_result{};
    EXPECT_EQ(BDS_ICS_AnalyseImageForExploitation(l_type, &l_picture.m_image, 0, &l_result), 0);
    ASSERT_EQ(l_result.m_size, 360);
    ASSERT_NE(l_result.m_data, nullptr);
    for (int i = 0; i < 360; i++) ASSERT_EQ(l_result.m_data[i], 0);
    free(l_result.m_data);
  }
}

TEST(OriscaInterface, SessionlessArgumentsAreChecked) {
  std::vector<unsigned char> l_source(1600 * 1500, 0), l_destination(800 * 750, 0);
  EXPECT_EQ(BDS_ICS_ProcessBitmap(nullptr, 1600, 1500, l_destination.data()), -3);
  EXPECT_EQ(BDS_ICS_ProcessBitmap(l_source.data(), 1600, 1500, nullptr), -3);
  EXPECT_EQ(BDS_ICS_ProcessBitmap(l_source.data(), 1599, 1500, l_destination.data()), -3);
  EXPECT_EQ(BDS_ICS_CancelBackground(nullptr), 0);
  EXPECT_EQ(BDS_ICS_CancelFlare(nullptr), 0);
}
}  // namespace
