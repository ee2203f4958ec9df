// Each test starts and ends with no flat-field state in mode 0.
#pragma once

#include "GlobalUniformity.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<unsigned char>;

class Uniformity : public testing::Test {
 public:
  static void reset() {
    GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
    GlobalUniformity_Free();
    GlobalUniformity_SetWindowBounds(250, 150, 50, 5);
  }
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // Uniform white and black levels inside both statistic windows: gain 4096, offset 0.
  static int computeIdentity(int i_w, int i_h, int i_type) {
    Bytes l_white(size_t(i_w) * i_h, 200), l_black(size_t(i_w) * i_h, 20);
    return GlobalUniformity_Compute(l_white.data(), l_black.data(), i_w, i_h, i_type);
  }

  static int computeIdentityFor(int i_type) { return computeIdentity(40, 40, i_type); }

  static Bytes correct(const Bytes& i_src, int i_w, int i_h, int* o_rc = nullptr) {
    Bytes l_dst(i_src.size(), 0xEE);
    const int l_rc = GlobalUniformity_Apply(i_src.data(), l_dst.data(), i_w, i_h, 1);
    if (o_rc) *o_rc = l_rc;
    return l_dst;
  }
};
