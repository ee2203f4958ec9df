// The process-wide flat-field state and the lock that guards it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>

namespace uniformity {

using Table = std::unique_ptr<int32_t[]>;

// A table of i_count values, null when the size overflows or memory is short.
Table allocateTable(size_t i_count, bool i_cleared);

// Pixels below it receive their column-parity offset.
constexpr int k_blackOffsetThreshold = 50;

// Statistics windows of the computation: pixels strictly between a lower and an upper bound
// (an upper bound of 0 counts as 255).
struct WindowBounds {
  int m_whiteUpper = 250;
  int m_whiteLower = 150;
  int m_blackUpper = 50;
  int m_blackLower = 5;
};

struct State {
  std::shared_mutex m_lock;  // shared by appliers, exclusive for compute, free and mode
  WindowBounds m_bounds;
  int m_mode = 0;
  std::atomic<int> m_outputType{1};
  bool m_computed = false;
  int m_width = 0;           // size of the gain and offset tables
  int m_height = 0;
  Table m_gain;
  Table m_offset;
  Table m_blackOffset;       // column-parity offsets, may be missing
  int m_blackOffsetWidth = 0;
  int m_blackOffsetHeight = 0;
  unsigned char m_toneCurve[256] = {};  // output curve of type 2, built by its computation
};

State& state();

// True while any table is allocated; lets tests see that failures release what they took.
bool tablesHeld();

}  // namespace uniformity
