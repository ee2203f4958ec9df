// A plug-in library for one binding scenario, shaped by the compile definitions
// FAKE_TYPE, FAKE_VERSION, FAKE_RESULT, FAKE_NULL_TABLE and FAKE_NO_EXPORT.
#include <atomic>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::atomic<int> g_i_calls{0};
}  // namespace
// Exported so that every variant keeps it, whether it hands it out or not.
__attribute__((visibility("default"))) void* g_p_fakeTable[15] = {};

// How many times the binder asked for the table.
FAKE_EXPORT int fakePluginCalls(void) { return g_i_calls; }

#ifndef FAKE_NO_EXPORT
FAKE_EXPORT int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count) {
  g_i_calls++;
  *o_type = FAKE_TYPE;
  *o_version = FAKE_VERSION;
#ifdef FAKE_NULL_TABLE
  *o_table = nullptr;
#else
  *o_table = g_p_fakeTable;
#endif
  *o_count = 15;
  return FAKE_RESULT;
}
#endif
