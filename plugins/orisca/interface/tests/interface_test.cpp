// Orisca's table as Halcore binds it from liborisca.so.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>

#include <set>
#include <string>

#include "BDS_Interface.h"
#include "DTPR_Crop.h"
#include "orisca_test_support.h"

namespace {
// The table's slots in order.
const char* const kEntryPoints[15] = {"BDS_ICS_Open27",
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

TEST(OriscaInterface, TableListsTheEntryPointsInSlotOrder) {
  void* l_library = dlopen(ORISCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(l_library, nullptr) << dlerror();
  auto l_getInterface =
      reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(l_library, "getInterface"));
  ASSERT_NE(l_getInterface, nullptr);
  int l_type = -1, l_version = -1, l_count = -1;
  void** l_table = nullptr;
  ASSERT_EQ(l_getInterface(&l_type, &l_version, &l_table, &l_count), 0);
  EXPECT_EQ(l_type, DLL_TYPE_ICS);
  EXPECT_EQ(l_version, ICS_INTERFACE_VERSION);
  ASSERT_EQ(l_count, 15);
  for (int l_slot = 0; l_slot < 15; l_slot++)
    EXPECT_EQ(l_table[l_slot], dlsym(l_library, kEntryPoints[l_slot])) << kEntryPoints[l_slot];
  auto l_version_text =
      reinterpret_cast<const char* (*)()>(dlsym(l_library, "BDS_ICS_GetVersionString"));
  ASSERT_NE(l_version_text, nullptr);
  EXPECT_STREQ(l_version_text(),
               "DLL Orisca v2.5 - [GeometryLib v1.3, DTPR_KIRRAL_SLAPHOLVA v1.5, BlackImage "
               "library v1.0, CrossDetection library v1.0, Deconvolution library v1.5, "
               "GlobalUniformity library v1.5]");
}

// The functions `nm` lists for the library (its whole symbol table, or with i_dynamic its
// exports) whose type letter is in i_types, by name (demangled, without the parameters).
std::set<std::string> librarySymbols(bool i_dynamic, const std::string& i_types) {
  std::set<std::string> l_names;
  const std::string l_command =
      std::string("nm -C --defined-only ") + (i_dynamic ? "-D " : "") + ORISCA_LIBRARY;
  FILE* l_pipe = popen(l_command.c_str(), "r");
  char l_line[1024];
  while (l_pipe && fgets(l_line, sizeof(l_line), l_pipe)) {
    char l_type = 0;
    int l_at = 0;
    if (sscanf(l_line, "%*s %c %n", &l_type, &l_at) != 1 || l_at == 0 ||
        i_types.find(l_type) == std::string::npos)
      continue;
    const std::string l_name(l_line + l_at);
    l_names.insert(l_name.substr(0, l_name.find_first_of("(\n")));
  }
  if (l_pipe) pclose(l_pipe);
  return l_names;
}

// The library carries every inner library whole, also what no entry point reaches (the matrix
// module, the functions kept beside the entry points), and exports only its entry points.
TEST(OriscaInterface, CarriesItsInnerLibrariesWholeAndExportsOnlyItsEntryPoints) {
  const std::set<std::string> l_local = librarySymbols(false, "t");
  for (const char* l_name :
       {"solve_system", "matinvert", "Matmul", "GlobalUniformity_FitPolynomial",
        "GlobalUniformity_SetWindowBounds", "GlobalUniformity_FindIsolatedPixels", "DTPR_GreyClose",
        "DTPR_ReadWaitFg", "CrossDetection_Power", "BDS_IcsLogSession", "BDS_IcsFillIndexPattern"})
    EXPECT_EQ(l_local.count(l_name), 1u) << l_name << " is not in the library, or not hidden";
  // Strong definitions only: the weak ones are instances of library templates (std::string's
  // in unoptimised builds), not functions of ours.
  std::set<std::string> l_exports = librarySymbols(true, "T");
  std::set<std::string> l_expected(std::begin(kEntryPoints), std::end(kEntryPoints));
  l_expected.insert({"getInterface", "BDS_ICS_GetVersionString"});
  EXPECT_EQ(l_exports, l_expected);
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

// Type 1 runs the cross detection: a blank page has no cross, so the first cross fails
// (-1 plus the cross-detection base) and the block handed over stays zero.
TEST(OriscaInterface, CrossAnalysisOfABlankPageFailsWithItsBase) {
  orisca_test::Picture l_picture(1600, 1500, 230);
  BDS_Buffer l_result{};
  EXPECT_EQ(BDS_ICS_AnalyseImageForExploitation(1, &l_picture.m_image, 0, &l_result), -80001);
  ASSERT_EQ(l_result.m_size, 360);
  for (int i = 0; i < 360; i++) ASSERT_EQ(l_result.m_data[i], 0);
  free(l_result.m_data);
}

// The crop cuts an 800 x 750 window out of the source; a white page has no finger, so the
// window is the centred one.
TEST(OriscaInterface, ProcessBitmapCutsAWindowOfTheSource) {
  std::vector<unsigned char> l_source(1600 * 1500), l_destination(800 * 750, 0);
  for (size_t i = 0; i < l_source.size(); i++) l_source[i] = (i % 1600) < 800 ? 255 : 254;
  ASSERT_EQ(BDS_ICS_ProcessBitmap(l_source.data(), 1600, 1500, l_destination.data()), 0);
  int l_x = -1, l_y = -1;
  ASSERT_EQ(DTPR_CropFindWindow(l_source.data(), 1600, 1500, &l_x, &l_y), 0);
  for (int l_row = 0; l_row < 750; l_row += 149)
    for (int l_col = 0; l_col < 800; l_col += 97)
      ASSERT_EQ(l_destination[l_row * 800 + l_col], l_source[(l_y + l_row) * 1600 + l_x + l_col]);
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
