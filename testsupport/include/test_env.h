#pragma once
#include <string>

namespace dravik_test {
// The folder this test process owns: lock files, TMP/TEMP/TMPDIR and log files live below it,
// and $DRAVIK_REGISTRY names "registry.ini" there (absent until a test writes it).
const std::string& processDir();
}
