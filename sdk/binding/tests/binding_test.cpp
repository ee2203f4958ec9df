// Plug-in binding, one scenario per process, and Halcore's own table.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <thread>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_Interface.h"
#include "test_env.h"

namespace {
// Runs BindingScenario.Run in a child with the scenario's folder on LD_LIBRARY_PATH; the
// child exits 0 when its expectations held.
int runScenario(const std::string& i_scenario) {
  std::string l_folder = std::string(BINDING_ROOT) + "/" + i_scenario;
  std::filesystem::create_directories(l_folder);  // the "absent" scenario has an empty folder
  // A scenario needs a fresh process: a bound table stays in the binder's globals until exit, and
  // the dynamic loader reads LD_LIBRARY_PATH at start-up, so changing it in the parent would not
  // redirect dlopen.
  return dravik_test::runCaseInChild(
      "BindingScenario.Run",
      {"LD_LIBRARY_PATH=" + l_folder, "DRAVIK_TEST_BINDING_SCENARIO=" + i_scenario},
      {"LD_LIBRARY_PATH="});
}

// getInterface calls the loaded fake plug-in has answered.
int pluginCalls(const char* i_library) {
  // RTLD_NOLOAD yields a handle only if the library is already loaded, so -1 tells "never loaded"
  // from a count of 0. The dlclose below drops just the reference taken here; the binder's own
  // keeps the library in.
  void* l_handle = dlopen(i_library, RTLD_NOW | RTLD_NOLOAD);
  if (!l_handle) return -1;
  auto l_calls = reinterpret_cast<int (*)()>(dlsym(l_handle, "fakePluginCalls"));
  int l_result = l_calls ? l_calls() : -1;
  dlclose(l_handle);
  return l_result;
}

TEST(BindingScenario, Run) {
  const char* l_name = getenv("DRAVIK_TEST_BINDING_SCENARIO");
  if (!l_name) GTEST_SKIP() << "runs only as a child of the Binding tests";
  const std::string l_scenario = l_name;
  if (l_scenario == "orisca_ok") {
    EXPECT_EQ(BDS_BindOrisca(), 0);
    EXPECT_NE(BDS_OriscaTable(), nullptr);
    EXPECT_EQ(BDS_BindOrisca(), 0);
    EXPECT_EQ(pluginCalls("liborisca.so"), 1);  // bound once, for good
  } else if (l_scenario == "orisca_wrong_type") {
    EXPECT_EQ(BDS_BindOrisca(), ERROR_DLL_TYPE);
    EXPECT_EQ(BDS_OriscaTable(), nullptr);
  } else if (l_scenario == "orisca_wrong_version") {
    // A failed check stores no table, so the second call goes through getInterface again. The
    // binder keeps the library loaded, so both calls raise the same counter.
    EXPECT_EQ(BDS_BindOrisca(), ERROR_DLL_VERSION);
    EXPECT_EQ(BDS_BindOrisca(), ERROR_DLL_VERSION);
    EXPECT_EQ(pluginCalls("liborisca.so"), 2);  // asked again at the next use
    EXPECT_EQ(BDS_OriscaTable(), nullptr);
  } else if (l_scenario == "orisca_no_export") {
    EXPECT_EQ(BDS_BindOrisca(), ERROR_GETPROCADDRESS);
  } else if (l_scenario == "orisca_absent") {
    EXPECT_EQ(BDS_BindOrisca(), ERROR_LOADLIBRARY);
    // Slots reached through a wrapper answer the binding's code.
    EXPECT_EQ(BDS_ProcessBitmap(nullptr, 0, 0, nullptr), ERROR_LOADLIBRARY);
    EXPECT_EQ(BDS_ICS_Wrapper_CloseMode(nullptr), ERROR_LOADLIBRARY);
  } else if (l_scenario == "orisca_minus_one") {
    EXPECT_EQ(BDS_BindOrisca(), 0);  // -1 binds without the type and version checks
    EXPECT_NE(BDS_OriscaTable(), nullptr);
    // A bound table whose slot is empty does not crash its caller.
    EXPECT_EQ(BDS_ProcessBitmap(nullptr, 0, 0, nullptr), ERROR_DLL_NOT_FUNCTIONNAL);
  } else if (l_scenario == "orisca_minus_one_no_table" || l_scenario == "orisca_null_table") {
    // The null-table check runs after -1 has been turned into 0, so a plug-in that answers 0 or -1
    // without a table ends here.
    EXPECT_EQ(BDS_BindOrisca(), ERROR_DLL_NOT_FUNCTIONNAL);
    EXPECT_EQ(BDS_OriscaTable(), nullptr);
  } else if (l_scenario == "orisca_code") {
    // A code other than 0 and -1 is passed on unchanged, and the table handed out with it is
    // ignored.
    EXPECT_EQ(BDS_BindOrisca(), 77);
    EXPECT_EQ(BDS_OriscaTable(), nullptr);
  } else if (l_scenario == "orisca_concurrent") {
    std::vector<std::thread> l_threads;
    std::atomic<int> l_failures{0};
    // Threads that find no table queue on m_binder and check m_table again once inside, so the
    // first one binds and the others return 0 without asking the plug-in. Hence eight successes
    // but one counted call.
    for (int i = 0; i < 8; i++)
      l_threads.emplace_back([&] {
        if (BDS_BindOrisca() != 0) l_failures++;
      });
    for (std::thread& l_thread : l_threads) l_thread.join();
    EXPECT_EQ(l_failures, 0);
    EXPECT_EQ(pluginCalls("liborisca.so"), 1);
  } else if (l_scenario == "forgeon_ok") {
    EXPECT_EQ(g_i_reservedServices, 0);
    EXPECT_EQ(BDS_BindForgeon(), 0);
    EXPECT_EQ(g_i_reservedServices, 1);
  } else if (l_scenario == "forgeon_absent") {
    // This is Halcore's own getInterface, called just for its effect on g_i_reservedServices: it
    // is expected to set 1 even without Forgeon, while a failed BDS_BindForgeon sets 0 because its
    // table is null.
    getInterface(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_i_reservedServices, 1);
    EXPECT_EQ(BDS_BindForgeon(), ERROR_LOADLIBRARY);
    EXPECT_EQ(g_i_reservedServices, 0);
    getInterface(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_i_reservedServices, 1);
  } else {
    // FAIL returns from the test body at once, so the _exit below is not reached and the failure
    // is reported by the test program's normal end.
    FAIL() << "unknown scenario " << l_scenario;
  }
  // Leaves without running static destructors or exit handlers; the status is what runScenario
  // hands back to the parent.
  _exit(testing::Test::HasFailure() ? 1 : 0);
}

class Binding : public testing::TestWithParam<const char*> {};

TEST_P(Binding, ScenarioHolds) {
  // Keeps a scenario child from starting children of its own.
  if (getenv("DRAVIK_TEST_BINDING_SCENARIO")) GTEST_SKIP();
  EXPECT_EQ(runScenario(GetParam()), 0) << GetParam();
}

// Each name is both the folder under BINDING_ROOT and a branch of BindingScenario.Run, so a new
// scenario needs both.
INSTANTIATE_TEST_SUITE_P(Plugins, Binding,
                         testing::Values("orisca_ok", "orisca_wrong_type", "orisca_wrong_version",
                                         "orisca_no_export", "orisca_absent", "orisca_minus_one",
                                         "orisca_minus_one_no_table", "orisca_null_table",
                                         "orisca_code", "orisca_concurrent", "forgeon_ok",
                                         "forgeon_absent"));

TEST(SdkInterface, TableHoldsTheServicesInOrder) {
  int l_type = -1, l_version = -1, l_count = -1;
  void** l_table = nullptr;
  // The second pass checks that asking again gives the same answers.
  for (int l_call = 0; l_call < 2; l_call++) {
    ASSERT_EQ(getInterface(&l_type, &l_version, &l_table, &l_count), 0);
    EXPECT_EQ(l_type, DLL_TYPE_SDK);
    EXPECT_EQ(l_version, 12);
    // The count covers slots 0 to 46, including the empty 36 to 39; the sentinels at 47 and 48 lie
    // beyond it.
    EXPECT_EQ(l_count, 47);
  }
  EXPECT_EQ(l_table[0], reinterpret_cast<void*>(&BDS_OpenBiometricDevice));
  EXPECT_EQ(l_table[1], reinterpret_cast<void*>(&BDS_CloseBiometricDevice));
  EXPECT_EQ(l_table[2], reinterpret_cast<void*>(&BDS_CloseUnpluggedDevice));
  EXPECT_EQ(l_table[28], reinterpret_cast<void*>(&BDS_OpenAdministrationDevice));
  EXPECT_EQ(l_table[29], reinterpret_cast<void*>(&BDS_CloseAdministrationDevice));
  EXPECT_EQ(l_table[30], reinterpret_cast<void*>(&BDS_QuantityOfBiometricDevices));
  for (int l_slot = 36; l_slot <= 39; l_slot++) EXPECT_EQ(l_table[l_slot], nullptr);
  EXPECT_EQ(l_table[45], reinterpret_cast<void*>(&BDS_SetDeviceMode));
  EXPECT_EQ(l_table[46], reinterpret_cast<void*>(&BDS_SetMiscParameters));
  EXPECT_EQ(l_table[47], BDS_TABLE_SENTINEL);
  EXPECT_EQ(l_table[48], BDS_TABLE_SENTINEL);
}
}  // namespace
