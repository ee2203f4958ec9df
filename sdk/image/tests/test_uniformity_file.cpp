// The uniformity reference in the temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "BDS_ImageCounters.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKImage.h"
#include "test_env.h"

namespace {

// Sets TMP and TEMP (null: unset) for one test and restores them after.
class TempVariables {
 public:
  TempVariables(const char* i_tmp, const char* i_temp) {
    // The old values have to be read before set() overwrites them, or the destructor would have
    // nothing to restore.
    save("TMP", m_tmp, m_hadTmp);
    save("TEMP", m_temp, m_hadTemp);
    set("TMP", i_tmp);
    set("TEMP", i_temp);
  }
  ~TempVariables() {
    set("TMP", m_hadTmp ? m_tmp.c_str() : nullptr);
    set("TEMP", m_hadTemp ? m_temp.c_str() : nullptr);
  }

 private:
  static void save(const char* i_name, std::string& o_value, bool& o_had) {
    const char* l_value = getenv(i_name);
    // The flag tells an unset variable from one set to an empty string, since both are stored as
    // an empty text; the destructor unsets the first and sets the second again.
    o_had = l_value != nullptr;
    // The text is copied because a later setenv or unsetenv may invalidate the pointer getenv
    // returned.
    o_value = l_value ? l_value : "";
  }
  static void set(const char* i_name, const char* i_value) {
    if (i_value)
      setenv(i_name, i_value, 1);
    else
      unsetenv(i_name);
  }
  std::string m_tmp, m_temp;
  bool m_hadTmp = false, m_hadTemp = false;
};

TEST(UniformityFile, PathFollowsTmpThenTemp) {
  const struct {
    const char* m_tmp;
    const char* m_temp;
    const char* m_expected;
  } l_cases[] = {
      {"/t/a", "/t/b", "/t/a/UniformityReference.slp"},
      {nullptr, "/t/b", "/t/b/UniformityReference.slp"},
      {"", "/t/b", "/t/b/UniformityReference.slp"},        // empty would name the root folder
      {nullptr, nullptr, "/t/c/UniformityReference.slp"},  // then TMPDIR
      {"", "", "/t/c/UniformityReference.slp"},
  };
  const std::string l_tmpdir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  // With a fixed TMPDIR the last two rows, where neither TMP nor TEMP names a folder, have a known
  // fallback.
  setenv("TMPDIR", "/t/c", 1);
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_expected);
    // Lives for one pass of the loop, so a row never sees the TMP and TEMP of the row before.
    TempVariables l_variables(l_case.m_tmp, l_case.m_temp);
    char l_path[512];
    ASSERT_EQ(0, BDS_imageTempPath("UniformityReference", l_path, sizeof l_path));
    EXPECT_STREQ(l_case.m_expected, l_path);
  }
  setenv("TMPDIR", l_tmpdir.c_str(), 1);
}

TEST(UniformityFile, TooLongPathIsRefusedNotCut) {
  // 600 characters overflow the 512-byte buffer even before the file name is added, so a cut path
  // would name some other place.
  const std::string l_long(600, 'd');
  TempVariables l_variables(l_long.c_str(), nullptr);
  char l_path[512];
  EXPECT_EQ(-1, BDS_imageTempPath("UniformityReference", l_path, sizeof l_path));
  BDS_Image l_image{};
  std::vector<unsigned char> l_pixels(4);
  l_image.m_width = 2;
  l_image.m_height = 2;
  l_image.m_imageData = l_pixels.data();
  EXPECT_EQ(RC_INVALID_IMAGE_FILE, WriteUniformityReference(&l_image));
  EXPECT_EQ(RC_INVALID_IMAGE_FILE, ReadUniformityReference(&l_image));
  // The failed read must clear the pointer, which still held l_pixels' buffer before the call; the
  // vector goes on owning that memory.
  EXPECT_EQ(nullptr, l_image.m_imageData);
}

TEST(UniformityFile, WriteThenReadBackReplacingALink) {
  const std::string l_folder = dravik_test::processDir();
  TempVariables l_variables(l_folder.c_str(), nullptr);
  // A link planted where the reference goes must not redirect the write.
  const std::string l_victim = l_folder + "/victim";
  std::ofstream(l_victim) << "keep";
  const std::string l_reference = l_folder + "/UniformityReference.slp";
  ASSERT_EQ(0, symlink(l_victim.c_str(), l_reference.c_str()));

  // Zeroed here so that the comparison of allocations and releases at the end covers this test
  // alone.
  BDS_imageResetCounters();
  std::vector<unsigned char> l_pixels(30 * 20, 0xC8);
  l_pixels[17] = 3;
  BDS_Image l_image{};
  l_image.m_width = 30;
  l_image.m_height = 20;
  l_image.m_imageData = l_pixels.data();
  BDS_FinalizeImage(&l_image, 0);
  ASSERT_EQ(RC_OK, WriteUniformityReference(&l_image));

  std::string l_victimText;
  std::ifstream(l_victim) >> l_victimText;
  EXPECT_EQ("keep", l_victimText);
  struct stat l_status;
  // lstat examines the name itself; stat would follow a link that was still there and report the
  // victim's regular file instead.
  ASSERT_EQ(0, lstat(l_reference.c_str(), &l_status));
  EXPECT_TRUE(S_ISREG(l_status.st_mode));
  // A 60-byte header and 600 pixels make 660 bytes.
  EXPECT_EQ(60 + 30 * 20, l_status.st_size);

  BDS_Image l_read{};
  // Starts at a value other than the expected 0, so the check proves that the call wrote it.
  int l_status2 = 99;
  ASSERT_EQ(RC_OK, BDS_VerifyReadFileImage(&l_status2, &l_read));
  EXPECT_EQ(0, l_status2);
  EXPECT_EQ(30u, l_read.m_width);
  EXPECT_EQ(l_image.m_checksum, BDS_ComputeImageChecksum(&l_read));
  // The read made its own pixel buffer, which must go back before the counters can match.
  BDS_imageRelease(l_read.m_imageData);
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  EXPECT_EQ(l_counters.m_allocated, l_counters.m_released);
}

TEST(UniformityFile, VerifyReadWithoutRecord) {
  int l_status = 0;
  EXPECT_EQ(-2, BDS_VerifyReadFileImage(&l_status, nullptr));
  EXPECT_EQ(-2, l_status);
  const std::string l_folder = dravik_test::processDir() + "/empty";
  mkdir(l_folder.c_str(), 0700);
  TempVariables l_variables(l_folder.c_str(), nullptr);
  BDS_Image l_image{};
  EXPECT_EQ(RC_INVALID_IMAGE_FILE, BDS_VerifyReadFileImage(&l_status, &l_image));
  // The status held -2 from the call above, so 0 shows that it is written even when the read
  // fails.
  EXPECT_EQ(0, l_status);
}

}  // namespace
