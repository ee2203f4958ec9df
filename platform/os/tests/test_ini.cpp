// The .ini reader on a table of files.
#include "BDS_OSIni.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// One text for the string and number tests. USB comes back at the end in lower case, so "late" is
// found only if sections of the same name are read as one, whatever their case. The second "dup"
// must not replace the first.
const char g_s_file[] =
    "; options\n"
    "# another comment\n"
    "top = no section\n"
    "[USB]\n"
    "USBMode=bulk\n"
    "  Spaced Key   =   padded value  \r\n"
    "empty=\n"
    "dup=first\n"
    "dup=second\n"
    "no equals sign\n"
    "=nokey\n"
    "[ Other ]\n"
    "USBMode=ISO\n"
    "number=0x1F\n"
    "decimal=010\n"
    "negative=-12\n"
    "notnumber=12abc\n"
    "huge=99999999999999999999999\n"
    "long=0123456789abcdef\n"
    "[usb]\n"
    "late=repeated\n";

// One look-up with its expected result and the text left in the buffer; when the result is not OK
// that text is the default.
struct IniCase {
  const char* m_section;
  const char* m_key;
  int m_result;
  const char* m_value;  // with the default "DEF"
};

const IniCase g_a_cases[] = {
    {"USB", "USBMode", BDS_OS_INI_OK, "bulk"},
    {"usb", "usbmode", BDS_OS_INI_OK, "bulk"},             // case
    {"USB", "Spaced Key", BDS_OS_INI_OK, "padded value"},  // white space, CRLF
    {"USB", "empty", BDS_OS_INI_OK, ""},
    {"USB", "dup", BDS_OS_INI_OK, "first"},
    {"USB", "late", BDS_OS_INI_OK, "repeated"},
    {"", "top", BDS_OS_INI_OK, "no section"},
    {"Other", "USBMode", BDS_OS_INI_OK, "ISO"},  // trimmed section name
    {"USB", "missing", BDS_OS_INI_MISSING, "DEF"},
    {"Missing", "USBMode", BDS_OS_INI_MISSING, "DEF"},
    {"USB", "options", BDS_OS_INI_MISSING, "DEF"},  // comments are not keys
    {"USB", "no equals sign", BDS_OS_INI_MISSING, "DEF"},
    {"Other", "long", BDS_OS_INI_TOO_LONG, "DEF"},  // 16 characters, 16-byte buffer
};

// Writes the file anew before each test, so a test may overwrite it without touching the next one.
class IniFile : public testing::Test {
 protected:
  void SetUp() override {
    m_path = dravik_test::processDir() + "/Dravik.ini";
    std::ofstream(m_path) << g_s_file;
  }
  std::string m_path;
};

TEST_F(IniFile, StringsFromATableOfLookups) {
  for (const IniCase& l_case : g_a_cases) {
    SCOPED_TRACE(std::string(l_case.m_section) + "/" + l_case.m_key);
    char l_value[16];
    // The fill leaves no zero byte behind, so the comparison below holds only if the reader wrote
    // the text and its terminator itself.
    memset(l_value, 'Z', sizeof l_value);
    EXPECT_EQ(BDS_OS_ReadIniString(m_path.c_str(), l_case.m_section, l_case.m_key, "DEF", l_value,
                                   sizeof l_value),
              l_case.m_result);
    EXPECT_STREQ(l_value, l_case.m_value);
  }
}

// The whole value must be a number: 0x1F gives 31 and 010 gives 10, not the octal 8, while 12abc
// is refused rather than read as 12. The huge value does not fit a long. Each failure hands back
// the default, 7.
TEST_F(IniFile, NumbersAreWholeIntegers) {
  const struct {
    const char* m_key;
    int m_result;
    long m_value;
  } l_cases[] = {
      {"number", BDS_OS_INI_OK, 31},      {"decimal", BDS_OS_INI_OK, 10},
      {"negative", BDS_OS_INI_OK, -12},   {"notnumber", BDS_OS_INI_BAD_NUMBER, 7},
      {"huge", BDS_OS_INI_BAD_NUMBER, 7}, {"USBMode", BDS_OS_INI_BAD_NUMBER, 7},
      {"absent", BDS_OS_INI_MISSING, 7},
  };
  for (const auto& l_case : l_cases) {
    // Starts at a value that is not the default, so a failed read has to store the 7 itself.
    long l_value = 0;
    EXPECT_EQ(BDS_OS_ReadIniLong(m_path.c_str(), "Other", l_case.m_key, 7, &l_value),
              l_case.m_result)
        << l_case.m_key;
    EXPECT_EQ(l_value, l_case.m_value) << l_case.m_key;
  }
}

TEST_F(IniFile, MissingUnreadableAndOversizedFilesGiveTheDefault) {
  const std::string l_dir = dravik_test::processDir();
  const std::string l_big = l_dir + "/big.ini";
  {
    std::ofstream l_out(l_big);
    // The 19 bytes in front of the filler push the file over the limit. The entry asked for stands
    // in those first bytes, so finding it would show that the file was read in spite of its size.
    l_out << "[USB]\nUSBMode=bulk\n" << std::string(BDS_OS_INI_MAX_FILE, ';');
  }
  const struct {
    std::string m_path;
    int m_result;
  } l_cases[] = {
      {l_dir + "/absent.ini", BDS_OS_INI_MISSING},
      {l_dir + "/absent/Dravik.ini", BDS_OS_INI_MISSING},
      {l_dir, BDS_OS_INI_UNREADABLE},  // a folder
      {l_big, BDS_OS_INI_UNREADABLE},
  };
  for (const auto& l_case : l_cases) {
    char l_value[8];
    EXPECT_EQ(
        BDS_OS_ReadIniString(l_case.m_path.c_str(), "USB", "USBMode", "", l_value, sizeof l_value),
        l_case.m_result)
        << l_case.m_path;
    EXPECT_STREQ(l_value, "");
  }
}

TEST_F(IniFile, BadLinesAreReportedWithTheirNumbers) {
  std::ofstream(m_path) << "[USB]\nbroken\n"
                        << std::string(BDS_OS_INI_MAX_LINE + 1, 'k')
                        << "=v\n[open\n=x\nkey=value\n";
  std::string l_report;
  int l_entries = 0;
  // This pass gives no callback for bad lines: they are skipped, and the result is still OK.
  ASSERT_EQ(BDS_OS_ParseIniFile(
                m_path.c_str(),
                [](void* io_count, const char*, const char*, const char*) {
                  ++*static_cast<int*>(io_count);
                },
                nullptr, &l_entries),
            BDS_OS_INI_OK);
  EXPECT_EQ(l_entries, 1);
  struct Context {
    std::string* m_report;
  } l_context{&l_report};
  BDS_OS_ParseIniFile(
      m_path.c_str(), [](void*, const char*, const char*, const char*) {},
      [](void* io_context, int i_line, const char*) {
        *static_cast<Context*>(io_context)->m_report += std::to_string(i_line) + " ";
      },
      &l_context);
  EXPECT_EQ(l_report, "2 3 4 5 ");
}

}  // namespace
