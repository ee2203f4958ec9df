// libhalcore.so as an application loads it: its exports, its load-time hook and a stand-by
// cycle on the emulated scanner named by a scenario file.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctype.h>
#include <dlfcn.h>
#include <fstream>
#include <stdio.h>

#include "BDS_ReturnCodes.h"
#include "test_env.h"

namespace {
// A C entry point of the SDK: "getInterface" or "BDS_" and letters, digits and underscores.
bool isEntryPoint(const std::string& i_name) {
  if (i_name == "getInterface") return true;
  if (i_name.compare(0, 4, "BDS_") != 0) return false;
  return std::all_of(i_name.begin(), i_name.end(),
                     [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Every exported function of the library.
std::vector<std::string> exportedFunctions() {
  std::vector<std::string> l_names;
  std::string l_command = "nm -D --defined-only " + std::string(HALCORE_LIBRARY);
  FILE* l_pipe = popen(l_command.c_str(), "r");
  char l_line[512];
  while (l_pipe && fgets(l_line, sizeof(l_line), l_pipe)) {
    char l_type = 0;
    char l_name[400] = {};
    if (sscanf(l_line, "%*s %c %399s", &l_type, l_name) == 2 && (l_type == 'T' || l_type == 'W'))
      l_names.push_back(l_name);
  }
  if (l_pipe) pclose(l_pipe);
  return l_names;
}

TEST(HalcoreLibrary, ExportsOnlyItsEntryPoints) {
  std::vector<std::string> l_names = exportedFunctions();
  ASSERT_FALSE(l_names.empty());
  for (const std::string& l_name : l_names) EXPECT_TRUE(isEntryPoint(l_name)) << l_name;
  for (const char* l_required : {"getInterface", "BDS_OpenBiometricDevice", "BDS_CloseBiometricDevice",
                                 "BDS_OpenDeviceStandBy", "BDS_StartAcq", "BDS_StopAcq",
                                 "BDS_SetDeviceMode", "BDS_SetMiscParameters", "BDS_ProcessBitmap"})
    EXPECT_NE(std::find(l_names.begin(), l_names.end(), l_required), l_names.end()) << l_required;
}

TEST(HalcoreLibrary, StandByCycleOnTheEmulatedScanner) {
  const std::string l_scenario = dravik_test::processDir() + "/scanner.txt";
  std::ofstream(l_scenario) << "sensor = 0xC3\nfps = 60\n";
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_EMULATOR", l_scenario.c_str(), 1);
  setenv("DRAVIK_CABLET_TIME_SCALE", "0.1", 1);  // as halcore_test::useEmulatedScanner()
  setenv("DRAVIK_TEST_EXTRACTION_START_MS", "0", 1);
  setenv("DRAVIK_TEST_OPEN_SETTLE_MS", "0", 1);
  void* l_library = dlopen(HALCORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(l_library, nullptr) << dlerror();
  using OpenFunction = int (*)(int, int*, void*);
  using HandleFunction = int (*)(int);
  using CountFunction = int (*)(int*);
  auto l_open = reinterpret_cast<OpenFunction>(dlsym(l_library, "BDS_OpenDeviceStandBy"));
  auto l_start = reinterpret_cast<HandleFunction>(dlsym(l_library, "BDS_StartAcq"));
  auto l_stop = reinterpret_cast<HandleFunction>(dlsym(l_library, "BDS_StopAcq"));
  auto l_close = reinterpret_cast<HandleFunction>(dlsym(l_library, "BDS_CloseDeviceStandBy"));
  auto l_count = reinterpret_cast<CountFunction>(dlsym(l_library, "BDS_QuantityOfBiometricDevices"));
  ASSERT_TRUE(l_open && l_start && l_stop && l_close && l_count);
  int l_handle = -1;
  for (int l_round = 0; l_round < 3; l_round++) {
    ASSERT_EQ(l_open(0, &l_handle, nullptr), RC_OK);
    int l_devices = 0;
    EXPECT_EQ(l_count(&l_devices), RC_OK);
    EXPECT_EQ(l_devices, 1);
    EXPECT_EQ(l_start(l_handle), RC_OK);
    EXPECT_EQ(l_stop(l_handle), RC_OK);
    EXPECT_EQ(l_close(l_handle), RC_OK);
  }
  // The library stays loaded: threads it started at load may still run.
}
}  // namespace
