/*
 * Stands in for systemctl in tests: the constructor writes a shell script and points
 * DRAVIK_SYSTEMCTL at it. Test and script talk through files in the given folder: the script reads
 * "delay" and "state" when it runs and appends its arguments to "calls". The folder must exist
 * beforehand, and the files stay after destruction.
 */
#include "FakeSystemctl.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

FakeSystemctl::FakeSystemctl(const std::string& i_dir) : m_dir(i_dir) {
  const std::string l_script = m_dir + "/systemctl";
  // Each argument is logged in brackets, as in "[is-active][trelm.service]", and only after the
  // delay. The folder stands in single quotes, so its path must not contain one.
  writeTextFile(l_script,
                "#!/bin/sh\n"
                "d='" +
                    m_dir +
                    "'\n"
                    "sleep \"$(cat \"$d/delay\")\"\n"
                    "{ printf '[%s]' \"$@\"; printf '\\n'; } >> \"$d/calls\"\n"
                    "if [ \"$1\" = is-active ]; then cat \"$d/state\" 2>/dev/null; fi\n"
                    "exit 0\n");
  // The script is spawned directly, which needs the execute bit.
  chmod(l_script.c_str(), 0755);
  setState("inactive\n");
  setDelay(0);
  clearCalls();
  setenv("DRAVIK_SYSTEMCTL", l_script.c_str(), 1);
}

FakeSystemctl::~FakeSystemctl() { unsetenv("DRAVIK_SYSTEMCTL"); }

void FakeSystemctl::setState(const std::string& i_state) {
  writeTextFile(m_dir + "/state", i_state);
}

void FakeSystemctl::setDelay(int i_seconds) {
  writeTextFile(m_dir + "/delay", std::to_string(i_seconds));
}

std::vector<std::string> FakeSystemctl::calls(bool i_withQueries) const {
  std::vector<std::string> l_calls;
  std::istringstream l_lines(readTextFile(m_dir + "/calls"));
  for (std::string l_line; std::getline(l_lines, l_line);) {
    // rfind from position 0 tests the beginning of the line alone.
    if (i_withQueries || l_line.rfind("[is-active]", 0) != 0) l_calls.push_back(l_line);
  }
  return l_calls;
}

void FakeSystemctl::clearCalls() { writeTextFile(m_dir + "/calls", ""); }

void writeTextFile(const std::string& i_path, const std::string& i_text) {
  std::ofstream l_out(i_path, std::ios::binary | std::ios::trunc);
  l_out << i_text;
}

std::string readTextFile(const std::string& i_path) {
  // A file that cannot be opened reads as empty text.
  std::ifstream l_in(i_path, std::ios::binary);
  std::ostringstream l_text;
  l_text << l_in.rdbuf();
  return l_text.str();
}
