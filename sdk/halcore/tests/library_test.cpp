// libhalcore.so as an application loads it: its exports and table against the interface its
// header declares, its load-time hook and a stand-by cycle on the emulated scanner named by a
// scenario file.
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <fstream>
#include <stdio.h>
#include <string.h>

#include "BDS_Halcore.h"
#include "test_env.h"

namespace {
// A name of the interface, checked at compile time against the declarations BDS_Halcore.h
// gives an application.
#define BDS_DECLARED(name) (static_cast<void>(sizeof(&name)), #name)

// Halcore's table, slot by slot; slots 36 to 39 hold no service.
const char* const g_a_slots[47] = {BDS_DECLARED(BDS_OpenBiometricDevice),
                                   BDS_DECLARED(BDS_CloseBiometricDevice),
                                   BDS_DECLARED(BDS_CloseUnpluggedDevice),
                                   BDS_DECLARED(BDS_GetBiometricDeviceDescriptor),
                                   BDS_DECLARED(BDS_SetParametersForLiveMode),
                                   BDS_DECLARED(BDS_SetParametersForDirectMode),
                                   BDS_DECLARED(BDS_SetParametersForDetectionMode),
                                   BDS_DECLARED(BDS_SetParametersForRolledFingerMode),
                                   BDS_DECLARED(BDS_SetProcessParameters),
                                   BDS_DECLARED(BDS_GetDirectImage),
                                   BDS_DECLARED(BDS_GetDetectedImage),
                                   BDS_DECLARED(BDS_GetRolledFingerImage),
                                   BDS_DECLARED(BDS_FreeMemoryOfImage),
                                   BDS_DECLARED(BDS_DefineLiveProcess),
                                   BDS_DECLARED(BDS_CalibrateDeviceForExploitation),
                                   BDS_DECLARED(BDS_Autotest),
                                   BDS_DECLARED(BDS_SetLedState),
                                   BDS_DECLARED(BDS_VerifyImage),
                                   BDS_DECLARED(BDS_ReadFileImage),
                                   BDS_DECLARED(BDS_WriteFileImage),
                                   BDS_DECLARED(BDS_GetInformationDescription),
                                   BDS_DECLARED(BDS_GetStaticInformations),
                                   BDS_DECLARED(BDS_GetDeviceInformations),
                                   BDS_DECLARED(BDS_GetImageSizeInformations),
                                   BDS_DECLARED(BDS_AnalyseImage),
                                   BDS_DECLARED(BDS_SetBuzzer),
                                   BDS_DECLARED(BDS_SetParametersForSignatureMode),
                                   BDS_DECLARED(BDS_GetSignature),
                                   BDS_DECLARED(BDS_OpenAdministrationDevice),
                                   BDS_DECLARED(BDS_CloseAdministrationDevice),
                                   BDS_DECLARED(BDS_QuantityOfBiometricDevices),
                                   BDS_DECLARED(BDS_DefineDeviceUnpluggedProcess),
                                   BDS_DECLARED(BDS_ExchangeTransparentCommand),
                                   BDS_DECLARED(BDS_DeviceReadContainer),
                                   BDS_DECLARED(BDS_DeviceWriteContainer),
                                   BDS_DECLARED(BDS_CalibrateDeviceForManufacturing),
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   BDS_DECLARED(BDS_GetCurrentStatistics),
                                   BDS_DECLARED(BDS_DefineLogParameters),
                                   BDS_DECLARED(BDS_AnalyseRawImage),
                                   BDS_DECLARED(BDS_ComputeDeviceCalibrationParameters),
                                   BDS_DECLARED(BDS_LearnBlackImage),
                                   BDS_DECLARED(BDS_SetDeviceMode),
                                   BDS_DECLARED(BDS_SetMiscParameters)};

// Exported, in no slot.
const char* const g_a_exportedOnly[] = {BDS_DECLARED(getInterface),
                                        BDS_DECLARED(BDS_GetDirectFilteredImage),
                                        BDS_DECLARED(BDS_IsFingerFilteringActivated),
                                        BDS_DECLARED(BDS_DefineDeviceNotificationProcess),
                                        BDS_DECLARED(BDS_WriteRawFileImage),
                                        BDS_DECLARED(BDS_StartAcq),
                                        BDS_DECLARED(BDS_StopAcq),
                                        BDS_DECLARED(BDS_OpenDeviceStandBy),
                                        BDS_DECLARED(BDS_CloseDeviceStandBy),
                                        BDS_DECLARED(BDS_IsDeviceConnected),
                                        BDS_DECLARED(BDS_ProcessBitmap)};

// Every symbol the library exports, sorted.
std::vector<std::string> exportedSymbols() {
  std::vector<std::string> l_names;
  // The names are read from the file's dynamic symbol table without loading it; --defined-only
  // leaves out what the library merely imports.
  std::string l_command = "nm -D --defined-only " + std::string(HALCORE_LIBRARY);
  FILE* l_pipe = popen(l_command.c_str(), "r");
  char l_line[512];
  // If popen fails the list stays empty, and the comparison in the test reports it instead of a
  // crash here.
  while (l_pipe && fgets(l_line, sizeof(l_line), l_pipe)) {
    char l_name[400] = {};
    // Skips the address and the type letter and keeps the name: "0000000000001230 T BDS_StartAcq"
    // gives "BDS_StartAcq". Suppressed fields are not counted, hence the 1. The width of 399
    // leaves room in l_name for the terminating null.
    if (sscanf(l_line, "%*s %*c %399s", l_name) != 1) continue;
    // clang's UBSan exports the type information of function types for its call checks.
    if (strncmp(l_name, "_ZTIF", 5) == 0 || strncmp(l_name, "_ZTSF", 5) == 0) continue;
    l_names.push_back(l_name);
  }
  if (l_pipe) pclose(l_pipe);
  // Sorted by byte value like the expected list, since the order nm prints in can depend on the
  // locale. Duplicates are kept and would show up as a difference.
  std::sort(l_names.begin(), l_names.end());
  return l_names;
}

// The lists are compared whole, so an export missing from the library and one added without being
// listed here both fail. Expected are the 43 filled slots and the 11 names outside the table, 54
// in all.
TEST(HalcoreLibrary, ExportsExactlyTheInterfaceOfItsHeader) {
  std::vector<std::string> l_expected(std::begin(g_a_exportedOnly), std::end(g_a_exportedOnly));
  for (const char* l_slot : g_a_slots)
    if (l_slot) l_expected.push_back(l_slot);
  std::sort(l_expected.begin(), l_expected.end());
  EXPECT_EQ(exportedSymbols(), l_expected);
}

TEST(HalcoreLibrary, TableHoldsEveryServiceInItsSlot) {
  // Has to be set before dlopen, because load-time code runs inside that call.
  setenv("DRAVIK_USB", "emulated", 1);  // the load hook listens for plug events
  // RTLD_NOW resolves the library's function references at once, so an unresolved one fails here
  // with a message from dlerror instead of at a later call. RTLD_LOCAL keeps its symbols out of
  // the global scope; they are reached through the handle.
  void* l_library = dlopen(HALCORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(l_library, nullptr) << dlerror();
  auto l_getInterface =
      reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(l_library, "getInterface"));
  ASSERT_NE(l_getInterface, nullptr);
  // None of the expected answers is -1, so an output that getInterface leaves unwritten fails its
  // check.
  int l_type = -1, l_version = -1, l_count = -1;
  void** l_table = nullptr;
  ASSERT_EQ(l_getInterface(&l_type, &l_version, &l_table, &l_count), 0);
  EXPECT_EQ(l_type, DLL_TYPE_SDK);
  EXPECT_EQ(l_version, 12);
  // Asserted, not just expected: the loop below indexes g_a_slots with l_count, and that array has
  // 47 entries.
  ASSERT_EQ(l_count, 47);
  ASSERT_NE(l_table, nullptr);
  for (int i = 0; i < l_count; i++) {
    // The address found by name is compared with the one in the table, so two services swapped
    // between slots are caught even though both are exported. An empty slot must hold null.
    void* l_expected = g_a_slots[i] ? dlsym(l_library, g_a_slots[i]) : nullptr;
    if (g_a_slots[i]) {
      // Needed besides the comparison below: if a service were neither exported nor in the table,
      // both sides would be null and compare equal.
      EXPECT_NE(l_expected, nullptr) << g_a_slots[i];
    }
    EXPECT_EQ(l_table[i], l_expected) << "slot " << i;
  }
  // Two sentinels follow the last service, so the table is 49 entries long although the reported
  // count is 47.
  EXPECT_EQ(l_table[47], BDS_TABLE_SENTINEL);
  EXPECT_EQ(l_table[48], BDS_TABLE_SENTINEL);
}

TEST(HalcoreLibrary, StandByCycleOnTheEmulatedScanner) {
  const std::string l_scenario = dravik_test::processDir() + "/scanner.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the library can read it.
  std::ofstream(l_scenario) << "sensor = 0xC3\nfps = 60\n";
  // The environment is complete before dlopen, as the load hook may already read it.
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_EMULATOR", l_scenario.c_str(), 1);
  setenv("DRAVIK_CABLET_TIME_SCALE", "0.1", 1);  // as dravik_test::EmulatedScannerTest
  // Two of the waits that useShortWaits also sets to 0, given here through the environment alone,
  // with no call into the SDK.
  setenv("DRAVIK_TEST_EXTRACTION_START_MS", "0", 1);
  setenv("DRAVIK_TEST_OPEN_SETTLE_MS", "0", 1);
  void* l_library = dlopen(HALCORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(l_library, nullptr) << dlerror();
  using OpenFunction = int (*)(int, int*, void*);
  using HandleFunction = int (*)(int);
  using CountFunction = int (*)(int*);
  // dlsym returns an untyped address, so the compiler cannot check these casts against
  // BDS_Halcore.h. A changed signature there must be carried over to the three aliases above by
  // hand.
  auto l_open = reinterpret_cast<OpenFunction>(dlsym(l_library, "BDS_OpenDeviceStandBy"));
  auto l_start = reinterpret_cast<HandleFunction>(dlsym(l_library, "BDS_StartAcq"));
  auto l_stop = reinterpret_cast<HandleFunction>(dlsym(l_library, "BDS_StopAcq"));
  auto l_close = reinterpret_cast<HandleFunction>(dlsym(l_library, "BDS_CloseDeviceStandBy"));
  auto l_count =
      reinterpret_cast<CountFunction>(dlsym(l_library, "BDS_QuantityOfBiometricDevices"));
  // Every pointer is checked before the first call, so a missing export cannot end in a jump to
  // null halfway through a cycle with the device open.
  ASSERT_TRUE(l_open && l_start && l_stop && l_close && l_count);
  int l_handle = -1;
  // Later rounds prove that the close gave back what the open took: had the device stayed open or
  // its marker held, the second open would not return RC_OK.
  for (int l_round = 0; l_round < 3; l_round++) {
    // Stops the test on failure, since the calls below need a handle from a successful open.
    ASSERT_EQ(l_open(0, &l_handle, nullptr), RC_OK);
    int l_devices = 0;
    EXPECT_EQ(l_count(&l_devices), RC_OK);
    EXPECT_EQ(l_devices, 1);
    // No frame is awaited between start and stop, so the stop must also succeed on a stream that
    // has barely begun.
    EXPECT_EQ(l_start(l_handle), RC_OK);
    EXPECT_EQ(l_stop(l_handle), RC_OK);
    EXPECT_EQ(l_close(l_handle), RC_OK);
  }
  // The library stays loaded: threads it started at load may still run.
}
}  // namespace
