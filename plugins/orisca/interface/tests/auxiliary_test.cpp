// Orisca's functions outside its table: the reserved entry, the test patterns and the
// diagnostics file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BDS_IcsAuxiliary.h"
#include "orisca_test_support.h"
#include "test_env.h"

using orisca_test::Picture;

namespace {

TEST(OriscaPatterns, MaskAndIndexPatterns) {
  EXPECT_EQ(BDS_IcsReserved(), 0);
  // The expected byte is (start without the mask's bits) | (value & mask). Third row: 0x12 keeps
  // 0x02, 0xAB gives 0xA0, together 0xA2.
  struct Case {
    unsigned char m_start, m_mask, m_value, m_expected;
  } const kCases[] = {
      {0x00, 0xFF, 0xA5, 0xA5},  // every bit
      {0xFF, 0x0F, 0x00, 0xF0},  // the low bits cleared
      {0x12, 0xF0, 0xAB, 0xA2},  // the high bits from the value, the low ones kept
      {0x5A, 0x00, 0xFF, 0x5A},  // no bit
  };
  for (const Case& k : kCases) {
    Picture l_picture(7, 3, k.m_start);
    ASSERT_EQ(BDS_IcsFillMaskPattern(&l_picture.m_image, k.m_mask, k.m_value), 0);
    for (unsigned char l_v : l_picture.m_pixels) ASSERT_EQ(l_v, k.m_expected) << int(k.m_mask);
  }
  // With 600 pixels the low byte wraps, and the second row starts at index 300, which is 44. A
  // count restarted on each row would give 0 there.
  Picture l_picture(300, 2, 9);
  ASSERT_EQ(BDS_IcsFillIndexPattern(&l_picture.m_image), 0);
  for (size_t l_i = 0; l_i < l_picture.m_pixels.size(); ++l_i)
    ASSERT_EQ(l_picture.m_pixels[l_i], static_cast<unsigned char>(l_i % 256)) << l_i;
  // The size is set but the pixels are null, so -1 comes from the missing pixels and not from an
  // empty size.
  BDS_Image l_empty{};
  l_empty.m_width = l_empty.m_height = 4;
  EXPECT_EQ(BDS_IcsFillMaskPattern(&l_empty, 1, 1), -1);
  EXPECT_EQ(BDS_IcsFillIndexPattern(&l_empty), -1);
  EXPECT_EQ(BDS_IcsFillIndexPattern(nullptr), -1);
}

// A file that does not exist gives an empty text, so the caller's checks fail on the first missing
// line.
std::string logText() {
  std::ifstream l_in(dravik_test::processDir() + "/" ICS_LOG_FILE);
  std::stringstream l_text;
  l_text << l_in.rdbuf();
  return l_text.str();
}

TEST(OriscaLogFile, ErrorCodesAndSessionsAreAppendedInTheLogFolder) {
  // The log is appended to, so lines left by an earlier run would shift the ones compared below.
  remove((dravik_test::processDir() + "/" ICS_LOG_FILE).c_str());
  orisca_test::Session l_session;
  ASSERT_EQ(l_session.open(false), 0);
  // A record with a size but no data must be told apart from a null session: each has its own line
  // below.
  BDS_IcsSession l_closed{};
  l_closed.m_size = 24;
  EXPECT_EQ(BDS_IcsLogErrorCode(-32003), 0);
  EXPECT_EQ(BDS_IcsLogSession(&l_session.m_record), 0);
  EXPECT_EQ(BDS_IcsLogSession(&l_closed), 0);
  EXPECT_EQ(BDS_IcsLogSession(nullptr), 0);
  EXPECT_EQ(BDS_IcsLogErrorCode(7), 0);
  std::istringstream l_lines(logText());
  std::string l_line;
  const char* const kStarts[] = {"Orisca error -32003", "Orisca session size 24, data 0x",
                                 "Orisca session size 24, no data", "Orisca session (none)",
                                 "Orisca error 7"};
  for (const char* l_start : kStarts) {
    ASSERT_TRUE(std::getline(l_lines, l_line)) << l_start;
    // rfind from position 0 is a prefix test; the rest of the line, such as the data address,
    // changes from run to run.
    EXPECT_EQ(l_line.rfind(l_start, 0), 0u) << l_line;
  }
  // These are the values a newly opened session holds: the count is zero-initialised and the
  // status is set to -1 by the open.
  EXPECT_NE(logText().find("nbFingerDetected 0, rolledInternalStatus -1\n"), std::string::npos);
  // The stream must be exhausted: five calls, five lines.
  EXPECT_FALSE(std::getline(l_lines, l_line));
}

}  // namespace
