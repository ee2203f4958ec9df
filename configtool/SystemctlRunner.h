// Runs systemctl without a shell: the arguments go to the program as they stand.
#pragma once

#include <string>
#include <vector>

// The program run: $DRAVIK_SYSTEMCTL when set (tests put a fake there), else /bin/systemctl.
std::string systemctlPath();

// Runs systemctl with i_args and waits for it. With o_output, keeps at most the first
// g_u_maxSystemctlOutput bytes of its standard output there. The exit status (0 to 255),
// 256 + the signal number when it was killed, or -errno when it could not be started.
int runSystemctl(const std::vector<std::string>& i_args, std::string* o_output);

constexpr size_t g_u_maxSystemctlOutput = 256;
