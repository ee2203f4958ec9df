// The library's primitives that its own steps leave aside, each against an independent
// formulation.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DTPR_Primitives.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The same six bytes are taken as 2 x 3 and then as 3 x 2, since the result must not depend on the
// shape. 10 - 20 has to give 0 and not wrap to 246. The second call writes over its first operand,
// which the function must allow.
TEST(DtprPrimitives, SubtractionSaturatesAtZero) {
  const Bytes l_a = {0, 10, 200, 255, 7, 128};
  const Bytes l_b = {0, 20, 100, 0, 7, 255};
  const Bytes l_expected = {0, 0, 100, 255, 0, 0};
  Bytes l_out(6, 0xEE);
  ASSERT_EQ(DTPR_OK, DTPR_Subtract(l_a.data(), l_b.data(), 2, 3, l_out.data()));
  EXPECT_EQ(l_expected, l_out);
  Bytes l_inPlace = l_a;
  ASSERT_EQ(DTPR_OK, DTPR_Subtract(l_inPlace.data(), l_b.data(), 3, 2, l_inPlace.data()));
  EXPECT_EQ(l_expected, l_inPlace);
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_Subtract(nullptr, l_b.data(), 2, 3, l_out.data()));
  // The reserved entry points touch nothing.
  DTPR_Reserved1();
  DTPR_Reserved2();
  EXPECT_EQ(l_expected, l_out);
}

// 4 x the chessboard distance to the nearest 0, capped at 255, by brute force.
Bytes chessboardTimesFour(const Bytes& i_map, int i_rows, int i_cols) {
  // Pixels keep 255 when the map holds no 0 at all.
  Bytes l_d(i_map.size(), 255);
  for (int y = 0; y < i_rows; ++y)
    for (int x = 0; x < i_cols; ++x)
      for (int v = 0; v < i_rows; ++v)
        for (int u = 0; u < i_cols; ++u)
          if (i_map[(size_t)v * i_cols + u] == 0) {
            // A diagonal move counts as one step, so the larger of the two offsets is the
            // distance.
            const int l_steps = std::max(abs(u - x), abs(v - y));
            // The cap comes before the narrowing to a byte: 63 steps give 252, but 64 give 256,
            // which would otherwise wrap to 0.
            l_d[(size_t)y * i_cols + x] = (unsigned char)std::min<int>(l_d[(size_t)y * i_cols + x],
                                                                       std::min(255, 4 * l_steps));
          }
  return l_d;
}

// The long row and the column reach the cap from opposite ends. In the row, column 63 gives 252
// and column 64 onwards 255; in the column the 0 is the last pixel, so distances must also travel
// upwards.
TEST(DtprPrimitives, DistanceTransformCountsFourPerStep) {
  struct Case {
    const char* m_name;
    int m_rows, m_cols;
    std::vector<int> m_zeros;  // indices of the 0 pixels
  } const kCases[] = {
      {"one point in the middle", 9, 11, {4 * 11 + 5}},
      {"two corners", 7, 13, {0, 7 * 13 - 1}},
      {"no zero: 255 everywhere", 4, 5, {}},
      {"a row longer than 255 / 4 steps", 1, 80, {0}},
      {"a column", 70, 1, {69}},
      {"a scatter", 16, 16, {17, 40, 41, 133, 200, 255}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    Bytes l_map((size_t)k.m_rows * k.m_cols, 1);
    for (int i : k.m_zeros) l_map[i] = 0;
    Bytes l_out(l_map.size(), 0xEE);
    ASSERT_EQ(DTPR_OK, DTPR_DistanceTransform4(l_map.data(), k.m_rows, k.m_cols, l_out.data()));
    EXPECT_EQ(chessboardTimesFour(l_map, k.m_rows, k.m_cols), l_out);
  }
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_DistanceTransform4(nullptr, 2, 2, nullptr));
}

// Index folded into 0..n-1 by bouncing off both ends.
int bounce(long long i_i, int i_n) {
  // With a single pixel both ends are index 0, and the loop below would swing between 1 and -1
  // without end.
  if (i_n == 1) return 0;
  while (i_i < 0 || i_i >= i_n) i_i = i_i < 0 ? -i_i : 2LL * (i_n - 1) - i_i;
  // The end pixel is not repeated: with 5 pixels, -1 becomes 1 and 5 becomes 3. Far offsets bounce
  // several times, so -7 becomes 7 and then 1.
  return (int)i_i;
}

// Takes the extreme over the listed offsets only, so a pixel counts for itself only if (0, 0) is
// in the list.
Bytes rankByBrute(const Bytes& i_src, int i_rows, int i_cols, const std::vector<int>& i_dx,
                  const std::vector<int>& i_dy, bool i_dilate) {
  Bytes l_out(i_src.size());
  for (int y = 0; y < i_rows; ++y)
    for (int x = 0; x < i_cols; ++x) {
      // The start value is the one that any pixel can replace or equal: 0 for a maximum, 255 for a
      // minimum.
      int l_best = i_dilate ? 0 : 255;
      for (size_t k = 0; k < i_dx.size(); ++k) {
        // Dilation reads at the negated offsets and erosion at the offsets as given. This
        // reflection makes dilation followed by erosion a true closing for lists that are not
        // symmetric.
        const int l_s = i_dilate ? -1 : 1;
        const int l_v = i_src[(size_t)bounce(y + l_s * (long long)i_dy[k], i_rows) * i_cols +
                              bounce(x + l_s * (long long)i_dx[k], i_cols)];
        l_best = i_dilate ? std::max(l_best, l_v) : std::min(l_best, l_v);
      }
      l_out[(size_t)y * i_cols + x] = (unsigned char)l_best;
    }
  return l_out;
}

// Picks the offset of largest size but keeps its sign: of 0, 15 and -23 it selects -23, so users
// still have to take the absolute value.
bool absLess(int a, int b) { return abs(a) < abs(b); }

// Symmetric lists give the same result with or without the reflection, so the asymmetric ones are
// needed to test it. The far offsets and the single row test the mirroring at the borders.
TEST(DtprPrimitives, GreyMorphologyOverOffsetLists) {
  struct Case {
    const char* m_name;
    int m_rows, m_cols;
    std::vector<int> m_dx, m_dy;
  } const kCases[] = {
      {"3 x 3 square", 9, 12, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, {-1, -1, -1, 0, 0, 0, 1, 1, 1}},
      {"horizontal line", 6, 7, {-1, 0, 1}, {0, 0, 0}},
      {"asymmetric pair", 8, 8, {0, 2}, {0, 1}},
      {"asymmetric triple", 12, 10, {0, 2, -1}, {0, 1, 2}},
      {"offsets far beyond the image", 5, 6, {0, 15, -23}, {0, -20, 9}},
      {"one row", 1, 9, {-2, 0, 2}, {1, 0, -1}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    Bytes l_src((size_t)k.m_rows * k.m_cols);
    for (size_t i = 0; i < l_src.size(); ++i)
      l_src[i] = (unsigned char)((i * 37 + i / 5 * 11) % 256);
    const int l_n = (int)k.m_dx.size();
    Bytes l_dilated(l_src.size()), l_eroded(l_src.size()), l_closed(l_src.size());
    ASSERT_EQ(DTPR_OK, DTPR_GreyDilate(l_src.data(), k.m_rows, k.m_cols, k.m_dx.data(),
                                       k.m_dy.data(), l_n, l_dilated.data()));
    ASSERT_EQ(DTPR_OK, DTPR_GreyErode(l_src.data(), k.m_rows, k.m_cols, k.m_dx.data(),
                                      k.m_dy.data(), l_n, l_eroded.data()));
    EXPECT_EQ(rankByBrute(l_src, k.m_rows, k.m_cols, k.m_dx, k.m_dy, true), l_dilated);
    EXPECT_EQ(rankByBrute(l_src, k.m_rows, k.m_cols, k.m_dx, k.m_dy, false), l_eroded);
    // The closing runs with the same buffer as source and result, so it has to finish reading the
    // source before overwriting it.
    Bytes l_inPlace = l_src;
    ASSERT_EQ(DTPR_OK, DTPR_GreyClose(l_inPlace.data(), k.m_rows, k.m_cols, k.m_dx.data(),
                                      k.m_dy.data(), l_n, l_inPlace.data()));
    EXPECT_EQ(rankByBrute(l_dilated, k.m_rows, k.m_cols, k.m_dx, k.m_dy, false), l_inPlace);
    // Away from the borders, where no offset is mirrored, the closing never darkens a pixel.
    const int l_reach = std::max(*std::max_element(k.m_dx.begin(), k.m_dx.end(), absLess),
                                 *std::max_element(k.m_dy.begin(), k.m_dy.end(), absLess), absLess);
    // For the asymmetric triple the reach is 2, which leaves rows 2 to 9 of 12. Where the reach
    // exceeds the image, the loops are empty and only the comparison with brute force counts.
    for (int y = abs(l_reach); y < k.m_rows - abs(l_reach); ++y)
      for (int x = abs(l_reach); x < k.m_cols - abs(l_reach); ++x)
        ASSERT_GE(l_inPlace[(size_t)y * k.m_cols + x], l_src[(size_t)y * k.m_cols + x]);
  }
  const int l_zero = 0;
  Bytes l_img(4, 9), l_out(4);
  // An empty offset list is refused, as there would be no pixel to take a maximum of.
  EXPECT_EQ(DTPR_ERR_ARGUMENT,
            DTPR_GreyDilate(l_img.data(), 2, 2, &l_zero, &l_zero, 0, l_out.data()));
  // Unlike the closing, a plain erosion refuses to write over its source: later pixels would read
  // values already eroded.
  EXPECT_EQ(DTPR_ERR_ARGUMENT,
            DTPR_GreyErode(l_img.data(), 2, 2, &l_zero, &l_zero, 1, l_img.data()));
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_GreyClose(nullptr, 2, 2, &l_zero, &l_zero, 1, l_out.data()));
}

// Makes a small context, 48 raw rows and a 32 x 24 output, in which only the raw width and the
// history length vary. The caller has to release it. A failed creation is only recorded here, so
// callers test for null themselves.
DTPR_Context* context(uint32_t i_rawWidth, int i_waitStab) {
  DTPR_Parameters l_params = {1000, 15, i_waitStab, 4, 4, 15};
  DTPR_Context* l_c = nullptr;
  EXPECT_EQ(DTPR_OK, DTPR_CreateContext(1, 4, 0, 0, 0, 4, &l_params, i_rawWidth, 48, 32, 24, &l_c));
  return l_c;
}

// The source gets a mark in plain fields, in each of its buffers and in the text, so a part left
// out of the copy shows up.
TEST(DtprPrimitives, ContextCopyKeepsEachContextsBuffers) {
  DTPR_Context* l_from = context(64, 3);
  ASSERT_NE(nullptr, l_from);
  l_from->m_state = DTPR_STATE_TRACKING;
  l_from->m_frameIndex = 17;
  l_from->m_fingerBox[2][1] = 33;
  // Index 2 is the last entry of a history of three.
  l_from->m_history[2] = 9;
  l_from->m_chosenMask[5] = 3;
  // The last byte of the raw frame shows that the copy runs to its end.
  l_from->m_chosenFrame[64 * 48 - 1] = 200;
  ASSERT_GE(DTPR_FormatText(l_from, "frame %d", 17), 0);
  struct Case {
    const char* m_name;
    uint32_t m_rawWidth;
    int m_waitStab;
    int m_result;
  } const kCases[] = {
      {"same sizes", 64, 3, DTPR_OK},
      {"another raw width", 60, 3, DTPR_ERR_ARGUMENT},
      {"another history length", 64, 4, DTPR_ERR_ARGUMENT},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    DTPR_Context* l_to = context(k.m_rawWidth, k.m_waitStab);
    ASSERT_NE(nullptr, l_to);
    // This plain structure copy records the target's buffer addresses. They must survive the
    // context copy: if both contexts shared buffers, releasing one would leave the other with
    // freed memory.
    const DTPR_Context l_before = *l_to;
    EXPECT_EQ(k.m_result, DTPR_CopyContext(l_from, l_to));
    EXPECT_EQ(l_before.m_history, l_to->m_history);
    EXPECT_EQ(l_before.m_chosenMask, l_to->m_chosenMask);
    EXPECT_EQ(l_before.m_chosenFrame, l_to->m_chosenFrame);
    if (k.m_result == DTPR_OK) {
      EXPECT_EQ(DTPR_STATE_TRACKING, l_to->m_state);
      EXPECT_EQ(17, l_to->m_frameIndex);
      EXPECT_EQ(33, l_to->m_fingerBox[2][1]);
      EXPECT_EQ(9, l_to->m_history[2]);
      EXPECT_EQ(3, l_to->m_chosenMask[5]);
      EXPECT_EQ(200, l_to->m_chosenFrame[64 * 48 - 1]);
      EXPECT_STREQ("frame 17", l_to->m_text);
    } else {
      // A refused copy must leave the target as created, with its history entries still at -1, and
      // not half filled.
      EXPECT_EQ(DTPR_STATE_OPENED, l_to->m_state);
      EXPECT_EQ(-1, l_to->m_history[2]);
    }
    DTPR_ReleaseContext(l_to);
  }
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_CopyContext(l_from, l_from));
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_CopyContext(nullptr, l_from));
  DTPR_ReleaseContext(l_from);
}

// The return value is the full length of the text, as with snprintf, while the stored text keeps
// one byte for the terminator. A text of exactly DTPR_TEXT_AREA characters therefore returns that
// number but loses its last character.
TEST(DtprPrimitives, FormattedTextIsCutToTheTextArea) {
  DTPR_Context* l_c = context(64, 3);
  ASSERT_NE(nullptr, l_c);
  struct Case {
    std::string m_text;
    int m_length;
    size_t m_kept;
  } const kCases[] = {
      {"fingers 4", 9, 9},
      {std::string(DTPR_TEXT_AREA - 1, 'a'), DTPR_TEXT_AREA - 1, DTPR_TEXT_AREA - 1},
      {std::string(DTPR_TEXT_AREA, 'b'), DTPR_TEXT_AREA, DTPR_TEXT_AREA - 1},
      {std::string(3 * DTPR_TEXT_AREA, 'c'), 3 * DTPR_TEXT_AREA, DTPR_TEXT_AREA - 1},
  };
  for (const Case& k : kCases) {
    EXPECT_EQ(k.m_length, DTPR_FormatText(l_c, "%s", k.m_text.c_str()));
    EXPECT_EQ(k.m_kept, strlen(l_c->m_text));
    EXPECT_EQ(0, strncmp(l_c->m_text, k.m_text.c_str(), k.m_kept));
  }
  EXPECT_EQ(DTPR_ERR_ARGUMENT, DTPR_FormatText(nullptr, "x"));
  DTPR_ReleaseContext(l_c);
}

}  // namespace
