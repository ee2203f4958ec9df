#include "qmx_cpu.h"

#include <stdlib.h>

namespace {
// The processor data must be initialised before a static initialiser asks. QMX_NO_AVX2 in the
// environment keeps the baseline code, so that the tests cover it on any machine.
const bool g_b_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && getenv("QMX_NO_AVX2") == nullptr;
}();
}  // namespace

bool qmx::HasAvx2() { return g_b_avx2; }
