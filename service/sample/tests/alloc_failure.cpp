/*
 * Makes one chosen heap allocation return null and keeps track of which counted blocks are still
 * live. While armed, the two allocating wrappers share one counter and one slot table; the free
 * wrapper clears slots at any time. Call arm(), run the code under test, release its blocks, then
 * call disarm().
 */
#include "alloc_failure.h"

#include <cstdlib>

extern "C" void* __real_malloc(size_t i_size);
extern "C" void* __real_calloc(size_t i_count, size_t i_size);
extern "C" void __real_free(void* i_block);

namespace {

const int g_i_maxTracked = 256;
bool g_b_armed = false;
int g_i_failIndex = -1;
int g_i_count = 0;
void* g_p_live[g_i_maxTracked];

// True when this allocation is the one to fail.
bool nextFails() {
  if (!g_b_armed) return false;
  // The failing call is counted too, so with index 2 the third allocation returns null and count()
  // gives at least 3.
  return g_i_count++ == g_i_failIndex;
}

void* track(void* i_block) {
  if (!g_b_armed || !i_block) return i_block;
  for (void*& l_slot : g_p_live) {
    if (!l_slot) {
      l_slot = i_block;
      break;
    }
  }
  return i_block;
}

}  // namespace

extern "C" void* __wrap_malloc(size_t i_size) {
  if (nextFails()) return nullptr;
  return track(__real_malloc(i_size));
}

extern "C" void* __wrap_calloc(size_t i_count, size_t i_size) {
  if (nextFails()) return nullptr;
  return track(__real_calloc(i_count, i_size));
}

extern "C" void __wrap_free(void* i_block) {
  if (i_block) {
    for (void*& l_slot : g_p_live) {
      if (l_slot == i_block) l_slot = nullptr;
    }
  }
  __real_free(i_block);
}

void alloc_failure::arm(int i_failIndex) {
  for (void*& l_slot : g_p_live) l_slot = nullptr;
  g_i_failIndex = i_failIndex;
  g_i_count = 0;
  g_b_armed = true;
}

size_t alloc_failure::disarm() {
  g_b_armed = false;
  size_t l_live = 0;
  for (void*& l_slot : g_p_live) {
    if (l_slot) ++l_live;
    l_slot = nullptr;
  }
  return l_live;
}

int alloc_failure::count() { return g_i_count; }
