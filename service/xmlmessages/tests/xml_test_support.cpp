/*
 * Lets the codec tests write and read messages through one shared codec, look at what it logged
 * and have an external program judge the text. A global environment sets the log level before the
 * first test runs. The log and the checked message are files in the process folder, shared by all
 * tests of one process.
 */
#include "xml_test_support.h"

#include "tessel.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Level 1 of the service's key, so that the codec's lines reach Trelm.log.
class LogEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const std::string l_config = dravik_test::processDir() + "/tessel.ini";
    // The temporary stream closes at the semicolon, so the line is in the file before the reload
    // reads it.
    std::ofstream(l_config) << "Trelm_LogLevel=1\n";
    setenv("TESSEL_CONFIG", l_config.c_str(), 1);
    tesselReloadConfig();
  }
};

// Registered before main, but SetUp runs inside RUN_ALL_TESTS, when processDir() is already set;
// GoogleTest owns and deletes the object.
const testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new LogEnvironment);

std::string logPath() { return dravik_test::processDir() + "/Trelm.log"; }

}  // namespace

namespace xmltest {

XMLMessages& codec() {
  static XMLMessages s_codec;
  return s_codec;
}

std::string logText() {
  std::ifstream l_file(logPath());
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}

void clearLog() { std::ofstream(logPath(), std::ios::trunc); }

// Returns -1 when the program could not be started or was ended by a signal, which no exit status
// (0 to 255) can be mistaken for.
int xmllint(const std::string& i_root, const std::string& i_stage, const std::string& i_text) {
  const std::string l_file = dravik_test::processDir() + "/tmp/message.xml";
  std::ofstream(l_file, std::ios::binary) << i_text;
  const std::string l_schema = std::string(XML_SCHEMA_DIR) + "/" + i_root + "_" + i_stage + ".xsd";
  const char* const l_argv[] = {"/usr/bin/xmllint", "--noout",      "--nonet", "--schema",
                                l_schema.c_str(),   l_file.c_str(), nullptr};
  posix_spawn_file_actions_t l_actions;
  posix_spawn_file_actions_init(&l_actions);
  posix_spawn_file_actions_addopen(&l_actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&l_actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t l_pid;
  const int l_spawned = posix_spawn(&l_pid, l_argv[0], &l_actions, nullptr,
                                    const_cast<char* const*>(l_argv), environ);
  posix_spawn_file_actions_destroy(&l_actions);
  if (l_spawned != 0) return -1;
  int l_status = 0;
  if (waitpid(l_pid, &l_status, 0) != l_pid || !WIFEXITED(l_status)) return -1;
  return WEXITSTATUS(l_status);
}

bool isFreshId(const std::string& i_id) {
  // 32 digits and 4 hyphens, the latter at 8, 13, 18 and 23; an upper-case digit fails.
  if (i_id.size() != 36) return false;
  for (size_t l_i = 0; l_i < i_id.size(); ++l_i) {
    const bool l_hyphen = l_i == 8 || l_i == 13 || l_i == 18 || l_i == 23;
    const char l_c = i_id[l_i];
    if (l_hyphen ? l_c != '-' : !((l_c >= '0' && l_c <= '9') || (l_c >= 'a' && l_c <= 'f')))
      return false;
  }
  return true;
}

Read read(const std::string& i_text) {
  Read l_read;
  XMLObject* l_message = nullptr;
  l_read.m_result = codec().deserialize(i_text.data(), int(i_text.size()), &l_message);
  // Ownership is taken even when the result is false, so a message left by a failed read is freed
  // too.
  l_read.m_message.reset(l_message);
  return l_read;
}

std::string write(const XMLObject& i_message) {
  char* l_text = nullptr;
  int l_length = -1;
  if (!codec().serialize(&i_message, &l_text, &l_length)) return "<refused>";
  std::string l_result(l_text, size_t(l_length));
  // The length leaves out the closing zero byte, which must still be there.
  EXPECT_EQ(l_text[l_length], '\0');
  std::free(l_text);
  return l_result;
}

}  // namespace xmltest
