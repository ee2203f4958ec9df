// The codec's log lines, with the texts as the service writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "BERMessages.h"
#include "ber_oracle.h"
#include "tessel.h"
#include "test_env.h"

namespace {

// Reads the whole log afresh on each call. A log that does not exist yet gives an empty text, so
// its size serves as a start position.
std::string logText() {
  std::ifstream l_in(dravik_test::processDir() + "/Trelm.log");
  std::stringstream l_text;
  l_text << l_in.rdbuf();
  return l_text.str();
}

void decodeOnce(const Bytes& i_bytes) {
  const BERMessages l_codec;
  BERObject* l_object = nullptr;
  int l_consumed = 0;
  // Empty input is passed as null, which is what the "buffer NULL" case needs.
  l_codec.deserialize(i_bytes.empty() ? nullptr : i_bytes.data(), int(i_bytes.size()), &l_object,
                      &l_consumed);
  delete l_object;
}

void writeOnce(const std::string& i_id) {
  const BERMessages l_codec;
  BERResponse l_answer;
  l_answer.setRequestId(i_id);
  unsigned char* l_buffer = nullptr;
  int l_length = 0;
  l_codec.serialize(&l_answer, &l_buffer, &l_length);
  std::free(l_buffer);
}

TEST(BerLog, RefusalsAreLoggedAtLevelOne) {
  const std::string l_config = dravik_test::processDir() + "/tessel.ini";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // reload reads it.
  std::ofstream(l_config) << "Trelm_LogLevel=1\n";
  setenv("TESSEL_CONFIG", l_config.c_str(), 1);
  tesselReloadConfig();

  const std::string l_id = "0123abcd-0000-4000-8000-0123456789ab";
  // The hex ends with the string header 04 24; the 36 identifier bytes that follow complete a
  // well-formed message whose code is 2.
  Bytes l_code2 = fromHex("302c0201000201020424");
  l_code2.insert(l_code2.end(), l_id.begin(), l_id.end());
  struct Case {
    const char* m_name;
    std::function<void()> m_action;
    std::string m_text;
  } const kCases[] = {
      {"no bytes", [] { decodeOnce(Bytes()); }, "=== ERROR deserialize buffer NULL \n"},
      {"undecodable", [] { decodeOnce(fromHex("3100")); },
       "=== ERROR deserialize BER message, return = 2 size msg = 2 \n"},
      {"constraint", [&] { decodeOnce(l_code2); },
       "=== ERROR deserialize BER message: message not validated (constaints check): "
       "\"ASN1RequestCode: "
       "constraint failed"},
      {"empty identifier", [] { writeOnce(""); }, "=== ERROR Serialize BER response \n"},
      {"short identifier", [] { writeOnce("abc"); },
       "=== ERROR serialize BER message: message not validated (constaints check): \"ASN1UUID: "
       "constraint failed"},
  };
  for (const Case& l_case : kCases) {
    SCOPED_TRACE(l_case.m_name);
    // The search starts where the log ended before the action, so a line from an earlier case
    // cannot satisfy this one. It also requires the line to be in the file by the time the call
    // returns.
    const size_t l_before = logText().size();
    l_case.m_action();
    EXPECT_NE(logText().find(l_case.m_text, l_before), std::string::npos)
        << logText().substr(l_before);
  }
  // The environment is cleared before the reload, so later tests in this process do not run with
  // this configuration.
  unsetenv("TESSEL_CONFIG");
  tesselReloadConfig();
}

}  // namespace
