/*
 * Drives ConfigManager through real files: each test writes a small XML text, opens it, and checks
 * the values read, the line printed on standard output and what a save leaves on disk. A
 * parameterized suite covers reading over many file contents, and single tests cover the installed
 * file, saving, a manager without a document, odd arguments and a failed save. Output strings
 * start as "unchanged" where a failed read must leave them alone.
 */
#include "ConfigManager.h"

#include "ConfigKeys.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using namespace config_keys;

const char* const g_s_missing = nullptr;  // marks a file that does not exist

// Returns the whole text, or an empty string when the file cannot be opened.
std::string readFile(const std::string& i_path) {
  std::ifstream l_in(i_path);
  std::stringstream l_text;
  l_text << l_in.rdbuf();
  return l_text.str();
}

// A file of this process's folder holding i_text (none when i_text is null).
std::string makeFile(const char* i_name, const char* i_text) {
  const std::string l_path = dravik_test::processDir() + "/" + i_name;
  // Names are reused within the folder, so an earlier file goes first; otherwise the case without
  // a file would find the previous one.
  std::filesystem::remove(l_path);
  if (i_text) std::ofstream(l_path) << i_text;
  return l_path;
}

// Constructs a manager on i_path and returns what it printed on standard output.
std::string openCapturing(const std::string& i_path, std::optional<ConfigManager>& o_config) {
  // ConfigManager prints in its constructor, so the capture must begin before the object is built.
  testing::internal::CaptureStdout();
  // Built in place because ConfigManager cannot be copied. It keeps the pointer to i_path's text,
  // so a caller that saves later must keep that string alive.
  o_config.emplace(i_path.c_str());
  // printf may still hold the line in its buffer; without the flush the capture could miss it.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

struct Attribute {
  const char* m_path;
  const char* m_name;
};
// The order is fixed by FileCase::m_values, which is matched to this table by index.
const Attribute g_a_all[] = {{g_s_trelmPath, g_s_address},   {g_s_trelmPath, g_s_xmlPort},
                             {g_s_trelmPath, g_s_videoPort}, {g_s_trelmPath, g_s_samplePort},
                             {g_s_dmPath, g_s_address},      {g_s_dmPath, g_s_dmPort}};

// One file content with its expected outcome. m_values needs one entry for each row of g_a_all,
// since the test indexes it without a bounds check.
struct FileCase {
  const char* m_name;
  const char* m_text;  // g_s_missing: no file
  bool m_parsed;
  // Expected reads in the order of g_a_all; null: getAttribute fails.
  std::vector<const char*> m_values;
};

class ConfigFile : public testing::TestWithParam<FileCase> {};

TEST_P(ConfigFile, ReadsTheAttributes) {
  const FileCase& l_case = GetParam();
  const std::string l_path = makeFile("config.xml", l_case.m_text);
  std::optional<ConfigManager> l_config;
  const std::string l_printed = openCapturing(l_path, l_config);
  // A file that parses prints nothing; one that does not prints exactly this line, including the
  // blank before the newline.
  EXPECT_EQ(l_case.m_parsed ? "" : "=== ERROR No configuration file : " + l_path + " \n",
            l_printed);
  for (size_t l_i = 0; l_i < std::size(g_a_all); ++l_i) {
    // A value no case expects, so a failed read that still touched the output shows up.
    std::string l_value = "unchanged";
    const char* l_expected = l_case.m_values[l_i];
    EXPECT_EQ(l_expected != nullptr,
              l_config->getAttribute(g_a_all[l_i].m_path, g_a_all[l_i].m_name, l_value))
        << g_a_all[l_i].m_path << "@" << g_a_all[l_i].m_name;
    // The right side is a std::string, so this compares text and not pointers. An attribute
    // present but empty expects "", which differs from a null entry.
    EXPECT_EQ(l_expected ? l_expected : "unchanged", l_value)
        << g_a_all[l_i].m_path << "@" << g_a_all[l_i].m_name;
  }
}

// Stands for a read that must fail, where g_s_missing stands for a file that must not exist.
const char* const g_s_none = nullptr;

// The first three cases give no document at all. "OtherRoot" does parse, but the absolute paths
// select nothing in it, so it fails on reading and not on opening. In "EntityAndComment" the
// character reference &#49; is the digit 1, so the address reads 10.0.0.1.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFile,
    testing::Values(
        FileCase{"Missing",
                 g_s_missing,
                 false,
                 {g_s_none, g_s_none, g_s_none, g_s_none, g_s_none, g_s_none}},
        FileCase{"Empty", "", false, {g_s_none, g_s_none, g_s_none, g_s_none, g_s_none, g_s_none}},
        FileCase{"Malformed",
                 "<Configuration><Trelm Address=\"10.1.1.1\"></Configuration>",
                 false,
                 {g_s_none, g_s_none, g_s_none, g_s_none, g_s_none, g_s_none}},
        FileCase{"Complete",
                 "<Configuration><Trelm Address=\"10.0.0.2\" XmlSocketServerPort=\"1\" "
                 "VideoSocketServerPort=\"2\""
                 " SampleSocketServerPort=\"3x\"/><DM Address=\"10.0.0.3\" "
                 "DMSocketPort=\"4\"/></Configuration>",
                 true,
                 {"10.0.0.2", "1", "2", "3x", "10.0.0.3", "4"}},
        FileCase{"MissingAttributes",
                 "<Configuration><Trelm Address=\"10.0.0.2\"/><DM Address=\"\"/></Configuration>",
                 true,
                 {"10.0.0.2", g_s_none, g_s_none, g_s_none, "", g_s_none}},
        FileCase{"MissingElement",
                 "<Configuration><Trelm XmlSocketServerPort=\"5\"/></Configuration>",
                 true,
                 {g_s_none, "5", g_s_none, g_s_none, g_s_none, g_s_none}},
        FileCase{"OnlyTheFirstElement",
                 "<Configuration><Trelm Address=\"10.0.0.1\"/><Trelm Address=\"10.0.0.9\" "
                 "XmlSocketServerPort=\"9\"/><DM/></Configuration>",
                 true,
                 {"10.0.0.1", g_s_none, g_s_none, g_s_none, g_s_none, g_s_none}},
        FileCase{"OtherRoot",
                 "<Config><Trelm Address=\"10.0.0.1\"/></Config>",
                 true,
                 {g_s_none, g_s_none, g_s_none, g_s_none, g_s_none, g_s_none}},
        FileCase{"NamespacedAttributeIgnored",
                 "<Configuration xmlns:x=\"urn:x\"><Trelm x:Address=\"10.0.0.1\"/><DM "
                 "DMSocketPort=\"7\"/>"
                 "</Configuration>",
                 true,
                 {g_s_none, g_s_none, g_s_none, g_s_none, g_s_none, "7"}},
        FileCase{
            "EntityAndComment",
            "<?xml version=\"1.0\"?><!-- note --><Configuration><Trelm Address=\"10.0.0.&#49;\"/>"
            "<Other Address=\"x\"/></Configuration>",
            true,
            {"10.0.0.1", g_s_none, g_s_none, g_s_none, g_s_none, g_s_none}}),
    [](const testing::TestParamInfo<FileCase>& i_info) {
      // The case name becomes part of the test name, so it must be unique and made of letters,
      // digits or underscores.
      return std::string(i_info.param.m_name);
    });

TEST(ConfigManager, InstalledFileHoldsTheServiceDefaults) {
  std::optional<ConfigManager> l_config;
  // Empty output means the installed file was found and parsed.
  EXPECT_EQ("", openCapturing(INSTALLED_CONFIG_FILE, l_config));
  // Ties the installed file to the constants in ConfigKeys.h: changing a default in one place only
  // fails here.
  const std::map<std::pair<std::string, std::string>, std::string> l_expected = {
      {{g_s_trelmPath, g_s_address}, g_s_defaultAddress},
      {{g_s_trelmPath, g_s_xmlPort}, std::to_string(g_i_defaultXmlPort)},
      {{g_s_trelmPath, g_s_videoPort}, std::to_string(g_i_defaultVideoPort)},
      {{g_s_trelmPath, g_s_samplePort}, std::to_string(g_i_defaultSamplePort)},
      {{g_s_dmPath, g_s_address}, g_s_defaultAddress}};
  for (const auto& [l_key, l_value] : l_expected) {
    std::string l_read;
    EXPECT_TRUE(l_config->getAttribute(l_key.first.c_str(), l_key.second.c_str(), l_read))
        << l_key.second;
    EXPECT_EQ(l_value, l_read) << l_key.second;
  }
  // No port for the Device Manager: the service then tries its range of ports.
  std::string l_read;
  EXPECT_FALSE(l_config->getAttribute(g_s_dmPath, g_s_dmPort, l_read));
}

TEST(ConfigManager, SetAndSaveRoundTrip) {
  const std::string l_path =
      makeFile("roundtrip.xml",
               "<?xml version=\"1.0\"?>\n<!-- kept -->\n<Configuration>\n  <Trelm "
               "Address=\"127.0.0.1\" Extra=\"e\"/>\n"
               "  <Trelm Address=\"10.9.9.9\"/>\n  <DM Address=\"127.0.0.1\"/>\n  <Other "
               "Value=\"v\"/>\n</Configuration>\n");
  // 0640 differs from the 0644 that save gives a new file, so the later check can tell kept
  // permissions from default ones.
  chmod(l_path.c_str(), 0640);
  {
    std::optional<ConfigManager> l_config;
    ASSERT_EQ("", openCapturing(l_path, l_config));
    EXPECT_TRUE(l_config->setAttribute(g_s_trelmPath, g_s_address, "10.1.2.3"));
    // The manager stores any text; judging ports is left to isValidPort.
    EXPECT_TRUE(l_config->setAttribute(g_s_trelmPath, g_s_xmlPort, "49100abc"));  // as typed
    EXPECT_TRUE(l_config->setAttribute(g_s_dmPath, g_s_dmPort, "4402"));          // added
    // Only attributes are added: a path that selects no element fails and creates nothing.
    EXPECT_FALSE(l_config->setAttribute("/Configuration/Nothing", g_s_address, "1.1.1.1"));
    EXPECT_TRUE(l_config->save());
  }
  struct stat l_stat;
  ASSERT_EQ(0, stat(l_path.c_str(), &l_stat));
  // save replaces the file by renaming a new one over it, so the mode survives only because it is
  // passed on.
  EXPECT_EQ(0640u, l_stat.st_mode & 07777);
  const std::string l_text = readFile(l_path);
  EXPECT_NE(std::string::npos, l_text.find("<!-- kept -->"));

  // A fresh manager parses the file again, so the values below come from disk and not from the
  // edited tree.
  ConfigManager l_again(l_path.c_str());
  const std::pair<Attribute, const char*> l_expected[] = {
      {{g_s_trelmPath, g_s_address}, "10.1.2.3"},
      {{g_s_trelmPath, g_s_xmlPort}, "49100abc"},
      {{g_s_trelmPath, "Extra"}, "e"},
      {{g_s_dmPath, g_s_dmPort}, "4402"},
      {{g_s_dmPath, g_s_address}, "127.0.0.1"},
      {{"/Configuration/Other", "Value"}, "v"},
      {{"/Configuration/Trelm[2]", g_s_address}, "10.9.9.9"}};
  for (const auto& [l_attribute, l_value] : l_expected) {
    std::string l_read;
    EXPECT_TRUE(l_again.getAttribute(l_attribute.m_path, l_attribute.m_name, l_read))
        << l_attribute.m_name;
    EXPECT_EQ(l_value, l_read) << l_attribute.m_path << "@" << l_attribute.m_name;
  }
  std::string l_read;
  // The port was set through a path matching both Trelm elements, and the second must not have
  // received it.
  EXPECT_FALSE(l_again.getAttribute("/Configuration/Trelm[2]", g_s_xmlPort, l_read));
}

TEST(ConfigManager, WithoutDocumentEveryCallFails) {
  // The element is never closed, so parsing fails and the manager holds no document.
  const std::string l_path = makeFile("bad.xml", "<Configuration>");
  std::optional<ConfigManager> l_bad;
  EXPECT_EQ("=== ERROR No configuration file : " + l_path + " \n", openCapturing(l_path, l_bad));
  std::string l_value = "unchanged";
  EXPECT_FALSE(l_bad->getAttribute(g_s_trelmPath, g_s_address, l_value));
  EXPECT_FALSE(l_bad->setAttribute(g_s_trelmPath, g_s_address, "10.0.0.1"));
  EXPECT_FALSE(l_bad->save());
  EXPECT_EQ("<Configuration>", readFile(l_path));  // never rewritten
  EXPECT_EQ("unchanged", l_value);

  testing::internal::CaptureStdout();
  // A null name makes the constructor return before it tries to parse, so unlike a bad file it
  // prints no error line.
  ConfigManager l_unnamed(nullptr);
  fflush(stdout);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_FALSE(l_unnamed.getAttribute(g_s_trelmPath, g_s_address, l_value));
  EXPECT_FALSE(l_unnamed.setAttribute(g_s_trelmPath, g_s_address, "10.0.0.1"));
  EXPECT_FALSE(l_unnamed.save());
}

TEST(ConfigManager, OddPathsAndArgumentsFailQuietly) {
  // The Trelm element holds text so that the text() row below selects a real node, which is
  // refused for its type and not for being absent.
  const std::string l_path =
      makeFile("odd.xml", "<Configuration><Trelm Address=\"10.0.0.1\">t</Trelm></Configuration>");
  ConfigManager l_config(l_path.c_str());
  struct Row {
    const char* m_path;
    const char* m_name;
  };
  // Each row stops at a different guard: a failed evaluation, a result that is a number, a node
  // that is not an element, or a null argument.
  const Row l_rows[] = {
      {"///[", g_s_address},                           // not an expression
      {"count(/Configuration)", g_s_address},          // not a node set
      {"/Configuration/Trelm/@Address", g_s_address},  // an attribute, not an element
      {"/Configuration/Trelm/text()", g_s_address},
      {nullptr, g_s_address},
      {g_s_trelmPath, nullptr}};
  // libxml reports errors on standard error by default, so this shows that the manager's own
  // handler keeps the bad expression silent.
  testing::internal::CaptureStderr();
  for (const Row& l_r : l_rows) {
    std::string l_value = "unchanged";
    EXPECT_FALSE(l_config.getAttribute(l_r.m_path, l_r.m_name, l_value))
        << (l_r.m_path ? l_r.m_path : "null");
    EXPECT_EQ("unchanged", l_value);
    EXPECT_FALSE(l_config.setAttribute(l_r.m_path, l_r.m_name, "x"))
        << (l_r.m_path ? l_r.m_path : "null");
  }
  // A null value is refused and does not clear the attribute.
  EXPECT_FALSE(l_config.setAttribute(g_s_trelmPath, g_s_address, nullptr));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(ConfigManager, FailedSaveKeepsTheFile) {
  // A folder of its own, so that deleting it does not disturb the files of the other tests.
  const std::string l_dir = dravik_test::processDir() + "/gone";
  std::filesystem::create_directories(l_dir);
  const std::string l_path = l_dir + "/config.xml";
  std::ofstream(l_path) << "<Configuration><Trelm Address=\"10.0.0.1\"/></Configuration>";
  ConfigManager l_config(l_path.c_str());
  // The document is in memory from here on, so removing the folder affects only the save.
  ASSERT_TRUE(l_config.setAttribute(g_s_trelmPath, g_s_address, "10.0.0.2"));
  std::filesystem::remove_all(l_dir);
  EXPECT_FALSE(l_config.save());
  // The failed save must not bring the folder back either.
  EXPECT_FALSE(std::filesystem::exists(l_dir));
}

}  // namespace
