// Test main: each test process gets its own folder for lock files, temporary files and logs,
// so CTest can run test cases in parallel without them meeting through named objects.
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
std::string g_s_dir;
// What CTest reports as skipped (SKIP_RETURN_CODE): every test that ran was skipped.
const int g_i_allSkipped = 77;
}

const std::string& dravik_test::processDir() { return g_s_dir; }

int main(int argc, char** argv) {
  char l_templ[] = "/tmp/dravik-test-XXXXXX";
  if (!mkdtemp(l_templ)) return 2;
  g_s_dir = l_templ;
  const std::string l_locks = g_s_dir + "/locks";
  const std::string l_tmp = g_s_dir + "/tmp";
  std::filesystem::create_directories(l_locks);
  std::filesystem::create_directories(l_tmp);
  setenv("DRAVIK_LOCK_DIR", l_locks.c_str(), 1);
  setenv("TMP", l_tmp.c_str(), 1);
  setenv("TEMP", l_tmp.c_str(), 1);
  setenv("TMPDIR", l_tmp.c_str(), 1);
  setenv("TESSEL_LOG_DIR", g_s_dir.c_str(), 1);
  // The machine's registry file must not reach a test: absent unless the test writes one.
  setenv("DRAVIK_REGISTRY", (g_s_dir + "/registry.ini").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const pid_t l_self = getpid();
  int l_rc = RUN_ALL_TESTS();
  const testing::UnitTest& l_unit = *testing::UnitTest::GetInstance();
  if (l_rc == 0 && l_unit.test_to_run_count() > 0 &&
      l_unit.skipped_test_count() == l_unit.test_to_run_count()) {
    l_rc = g_i_allSkipped;
  }
  // Forked children that return through here must not remove the parent's folder.
  if (getpid() == l_self && !std::getenv("DRAVIK_KEEP_TEST_DIR")) {
    std::error_code l_ec;
    std::filesystem::remove_all(g_s_dir, l_ec);
  }
  return l_rc;
}
