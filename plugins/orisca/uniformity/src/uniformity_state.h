// The process-wide flat-field state and the lock that guards it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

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

// Column-parity offsets: blocks of n x n share one offset for their odd columns, so a band of n
// rows holds one row of offsets (the offset of column x in rows [n b, n b + n) is at b * width
// + x). Rows beyond the last block have 0.
struct ColumnOffsets {
  int m_width = 0;
  int m_height = 0;
  int m_bandRows = 0;
  std::unique_ptr<int16_t[]> m_bands;
  const int16_t* row(int i_y) const {
    return m_bands.get() + static_cast<size_t>(i_y / m_bandRows) * static_cast<size_t>(m_width);
  }
  int32_t at(size_t i_index) const;
};

// A pixel that the compact form cannot hold, with its own 32-bit gain and offset.
struct Exception {
  uint32_t m_index;
  int32_t m_gain;
  int32_t m_offset;
};

// Gains and offsets in compact form. With offset = mean * 4096 - gain * black (which the
// computation gives every pixel whose black level lies below its white one), a pixel's
// correction (gain * v + offset) >> 12 equals mean + ((gain * (v - black)) >> 12): the table
// holds the gain in 15 bits and the black level in 8, 3 bytes a pixel for 8. The pixels it
// cannot hold (a gain of 32768 or more, a black level at or above the white one, a column offset
// that may take a value past 255) are exceptions, sorted by index, with a gain of 0 here.
struct GainTables {
  int m_width = 0;
  int m_height = 0;
  int32_t m_blackMean = 0;
  std::unique_ptr<int16_t[]> m_gain;
  std::unique_ptr<uint8_t[]> m_black;
  std::vector<Exception> m_exceptions;
  // The 32-bit gain and offset of pixel i_index, as the computation made them.
  void at(size_t i_index, int32_t* o_gain, int32_t* o_offset) const;
};

struct State {
  std::shared_mutex m_lock;  // shared by appliers, exclusive for compute, free and mode
  WindowBounds m_bounds;
  int m_mode = 0;
  std::atomic<int> m_outputType{1};
  bool m_computed = false;
  GainTables m_tables;                  // valid while computed
  ColumnOffsets m_blackOffset;          // may be missing (m_bands null) or of another size
  unsigned char m_toneCurve[256] = {};  // output curve of type 2, built by its computation
};

State& state();

// Packs full gain and offset tables (i_count pixels of an image i_width wide, black levels
// i_black, black mean i_mean) into o_tables, the column offsets i_offsets (null: none) deciding
// which pixels must be exceptions. False when memory is short.
bool packTables(const int32_t* i_gain, const int32_t* i_offset, const unsigned char* i_black,
                int i_width, int i_height, int32_t i_mean, const ColumnOffsets* i_offsets,
                GainTables* o_tables);

// Corrects pixels [i_x0, i_x1) of row i_y from i_src into o_dst (both pointing at the segment's
// first pixel; they may be the same buffer), then through i_map (null: no output curve). The
// caller holds the state's lock and has checked that it is computed.
void correctRowSegment(const State& i_state, const unsigned char* i_map, int i_y, int i_x0,
                       int i_x1, const unsigned char* i_src, unsigned char* o_dst);

// True while any table is allocated; lets tests see that failures release what they took.
bool tablesHeld();

}  // namespace uniformity
