// The temporary folder's order of variables.
#include "BDS_OSTempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

// The first three fields are the environment, the last two the folder expected in each mode.
struct TempCase {
  const char* m_tmp;  // null: unset
  const char* m_temp;
  const char* m_tmpdir;
  const char* m_tmpOrTemp;  // null: -1
  const char* m_any;
};

// TMPDIR and the fixed "/tmp" count only in the any mode, so rows four and five give null for the
// other. A lone "/" is kept, as stripping it would leave an empty path.
const TempCase g_a_cases[] = {
    {"/a", "/b", "/c", "/a", "/a"},
    {nullptr, "/b", "/c", "/b", "/b"},
    {"", "/b/", "/c", "/b", "/b"},  // empty counts as unset; the trailing '/' goes
    {nullptr, nullptr, "/c//", nullptr, "/c"},
    {nullptr, nullptr, nullptr, nullptr, "/tmp"},
    {"/", nullptr, nullptr, "/", "/"},
};

// Unset and empty are different states of the environment, and the table needs both.
void setOrUnset(const char* i_name, const char* i_value) {
  if (i_value)
    setenv(i_name, i_value, 1);
  else
    unsetenv(i_name);
}

TEST(TempFolder, VariablesAreTriedInOrder) {
  for (const TempCase& l_case : g_a_cases) {
    setOrUnset("TMP", l_case.m_tmp);
    setOrUnset("TEMP", l_case.m_temp);
    setOrUnset("TMPDIR", l_case.m_tmpdir);
    char l_path[64];
    const int l_result = BDS_OS_GetTempFolder(BDS_OS_TEMP_TMP_OR_TEMP, l_path, sizeof l_path);
    if (l_case.m_tmpOrTemp) {
      EXPECT_EQ(l_result, 0);
      EXPECT_STREQ(l_path, l_case.m_tmpOrTemp);
    } else {
      EXPECT_EQ(l_result, -1);
    }
    ASSERT_EQ(BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, l_path, sizeof l_path), 0);
    EXPECT_STREQ(l_path, l_case.m_any);
  }
}

TEST(TempFolder, ATooSmallBufferIsAnError) {
  // The folder has 17 characters and needs 18 bytes, but the buffer has 8.
  setenv("TMP", "/some/long/folder", 1);
  char l_path[8];
  EXPECT_EQ(BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, l_path, sizeof l_path), -2);
  EXPECT_EQ(BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, nullptr, 0), -2);
}

}  // namespace
