/*
 * Checks Crc16 and Crc8 against known results for the digits 1 to 9.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Crc.h"

TEST(GeometryCrc, CheckValuesAndIncrementalUse) {
  const unsigned char* l_text = (const unsigned char*)"123456789";
  unsigned char l_high = 0, l_low = 0;
  // The two result bytes also supply the starting value, so they must be zeroed first.
  Crc16(l_text, 9, &l_high, &l_low);
  EXPECT_EQ(l_high, 0x31);
  EXPECT_EQ(l_low, 0xC3);
  // The running value carries across calls.
  unsigned char l_h2 = 0, l_l2 = 0;
  Crc16(l_text, 4, &l_h2, &l_l2);
  Crc16(l_text + 4, 5, &l_h2, &l_l2);
  EXPECT_EQ(l_h2, 0x31);
  EXPECT_EQ(l_l2, 0xC3);
  unsigned char l_crc = 0xEE;
  EXPECT_EQ(Crc8(l_text, 9, &l_crc, 0), 0);
  EXPECT_EQ(l_crc, 0xF4);
  // With no input, the starting value comes back.
  EXPECT_EQ(Crc8(l_text, 0, &l_crc, 0x5A), 0);
  EXPECT_EQ(l_crc, 0x5A);
}
