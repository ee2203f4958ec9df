// The parts of the filter, one output row at a time: inner pixels (sharpen or smooth), the
// two-pixel border, and the flatness of each pixel's 5 x 5 window.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deconvolution {

constexpr int k_radius = 2;
constexpr float k_flatThreshold = 6.0f;

struct ValueWindow {
  int m_low;
  int m_high;
};

// Floats of working space that filterInnerRow needs for rows of i_width pixels.
size_t innerWorkFloats(int i_width);

// Columns 2 to width - 3 of the row whose source rows -2 to +2 are i_rows: pixels whose source
// value lies in the window are smoothed where i_flat is set and sharpened elsewhere.
void filterInnerRow(const unsigned char* const i_rows[5], const uint8_t* i_flat,
                    unsigned char* io_out, int i_width, ValueWindow i_window, float* io_work);

// The border pixels of a row from its source row and the rows above and below it (as the
// border rule picks them): the two outer columns on each side, and columns 2 to width - 3 when
// i_vertical (the row below for the two top rows, the row above for the two bottom ones) is
// not null. Each is a mean of four source pixels.
void filterBorderRow(const unsigned char* i_up, const unsigned char* i_row,
                     const unsigned char* i_down, const unsigned char* i_vertical,
                     unsigned char* io_out, int i_width);

// Running 5 x 5 window sums of values and squares over a band of five rows, giving for each
// pixel of the band's middle row whether its population standard deviation lies below the
// flatness threshold (decided in exact integers).
class Flatness {
 public:
  explicit Flatness(int i_width);
  bool valid() const { return m_sums != nullptr; }
  void add(const unsigned char* i_row);
  void remove(const unsigned char* i_row);
  // o_flat[x] for columns 2 to width - 3.
  void middleRow(uint8_t* o_flat) const;
  ~Flatness();

 private:
  size_t m_width;
  uint32_t* m_sums;  // column sums, then column sums of squares
};

}  // namespace deconvolution
