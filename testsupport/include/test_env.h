#pragma once
#include <string>
#include <vector>

#include "test_wait.h"

namespace dravik_test {
// The folder this test process owns: lock files, TMP/TEMP/TMPDIR and log files live below it,
// and $DRAVIK_REGISTRY names "registry.ini" there (absent until a test writes it).
const std::string& processDir();

// The whole content of the file at i_path ("" when there is none).
std::string readFile(const std::string& i_path);
// The whole text of the file i_name in this process's folder ("" when there is none).
std::string processFile(const std::string& i_name);

// Runs the test case i_case (a gtest filter) of this program in a new process with this
// process's environment less the GTEST_ variables and those starting with one of i_drop, plus
// i_add ("NAME=value"); returns the child's exit code, -1 when it did not exit normally.
int runCaseInChild(const std::string& i_case, const std::vector<std::string>& i_add,
                   const std::vector<std::string>& i_drop = {});
}
