/*
 * Feeds chunks of text to cutXmlMessages and checks both results: the complete messages and the
 * flag for further text beside a message. The table covers whole, joined, broken and unfinished
 * input, and a separate test covers the length argument.
 */
#include "XmlCutter.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
  const char* m_name;
  std::string m_chunk;
  std::vector<std::string> m_messages;
  bool m_concatenated;
};

void PrintTo(const CutCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

const std::string kOne = "<A x=\"1\"><B/></A>";
const std::string kTwo = "<C><D y=\"2\"/></C>";

// A line break between tags is itself turned into a tag, "<\n>". After a complete message it sets
// the flag and costs the message behind it.
const CutCase kCases[] = {
    {"Whole", kOne, {kOne}, false},
    {"BackToBack", kOne + kTwo, {kOne, kTwo}, true},
    {"LineBreakBetweenTagsBecomesATag", "<A>\n<B/></A>", {"<A><\n><B/></A>"}, false},
    {"LineBreakAfterAMessageIsConcatenatedText", kOne + "\n", {kOne}, true},
    {"DeclarationNeverEnds", "<?xml version=\"1.0\"?>" + kOne, {}, false},
    {"UnfinishedIsDropped", kOne + "<C><D/>", {kOne}, true},
    {"ASecondMessageAfterLineBreakIsLost", kOne + "\n" + kTwo, {kOne}, true},
    {"NoTags", "plain text", {}, false},
    {"EndTagOfAnotherElementDoesNotClose", "<A><B></B></A>", {"<A><B></B></A>"}, false},
};

class XmlCutterTest : public testing::TestWithParam<CutCase> {};

TEST_P(XmlCutterTest, CutsWhatTheTableSays) {
  const CutCase& l_case = GetParam();
  // The flag starts as the opposite of the expected value, so a function that never wrote it would
  // fail every row.
  bool l_concatenated = !l_case.m_concatenated;
  std::vector<std::string> l_messages = cutXmlMessages(
      l_case.m_chunk.data(), static_cast<int>(l_case.m_chunk.size()), l_concatenated);
  EXPECT_EQ(l_messages, l_case.m_messages);
  EXPECT_EQ(l_concatenated, l_case.m_concatenated);
}

INSTANTIATE_TEST_SUITE_P(Chunks, XmlCutterTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CutCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

TEST(XmlCutter, UsesTheGivenLengthOnly) {
  // The buffer holds 34 characters but only the first 17 are passed, so the second message must
  // stay unseen. A null pointer or a negative length gives no messages.
  const std::string l_text = kOne + kTwo;
  bool l_concatenated = false;
  EXPECT_EQ(cutXmlMessages(l_text.data(), static_cast<int>(kOne.size()), l_concatenated),
            std::vector<std::string>{kOne});
  EXPECT_TRUE(cutXmlMessages(nullptr, 5, l_concatenated).empty());
  EXPECT_TRUE(cutXmlMessages(l_text.data(), -1, l_concatenated).empty());
}

}  // namespace
