// A stand-in for systemctl: a script that records every argument vector it is run with and
// answers is-active with a state the test sets.
#pragma once

#include <string>
#include <vector>

class FakeSystemctl {
 public:
  // Writes the script below i_dir and points $DRAVIK_SYSTEMCTL at it.
  explicit FakeSystemctl(const std::string& i_dir);
  ~FakeSystemctl();

  // The text is-active prints (systemctl's own: "active\n", "inactive\n", ...).
  void setState(const std::string& i_state);
  // Seconds each call takes before it answers (0 by default).
  void setDelay(int i_seconds);
  // Each call as its arguments in brackets, "[start][trelm.service]"; is-active queries are
  // left out unless asked for.
  std::vector<std::string> calls(bool i_withQueries = false) const;
  void clearCalls();

 private:
  std::string m_dir;
};

// Writes i_text to i_path whole; reads a file whole ("" when it cannot be read).
void writeTextFile(const std::string& i_path, const std::string& i_text);
std::string readTextFile(const std::string& i_path);
