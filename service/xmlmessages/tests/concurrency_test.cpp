// One codec shared by several threads that read and write at once, as the service's receive,
// queue and event threads do.
#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace xmltest;

// Four threads each make 150 rounds on one shared codec, reading a good or a malformed command and
// then writing a quality event, so that validations of received and sent messages overlap.
// Failures are only counted in an atomic while the threads run and are asserted once, after all
// have been joined.
TEST(Concurrency, ThreadsShareOneCodec) {
  XMLMessages& l_codec = codec();
  const std::string l_good =
      "<DeviceCommandRequest requestId=\"" + kId +
      "\"><SetBuzzer frequency=\"1\" duration=\"2\"/></DeviceCommandRequest>";
  const std::string l_bad =
      "<DeviceCommandRequest requestId=\"x\"><StopCapture/></DeviceCommandRequest>";
  std::atomic<int> l_errors{0};
  std::vector<std::thread> l_threads;
  for (int l_t = 0; l_t < 4; ++l_t)
    l_threads.emplace_back([&, l_t] {
      for (int l_i = 0; l_i < 150; ++l_i) {
        // At equal l_i, neighbouring threads take opposite texts: at 0, thread 0 reads the bad one
        // and thread 1 the good one.
        const std::string& l_text = (l_i + l_t) % 2 ? l_good : l_bad;
        XMLObject* l_message = nullptr;
        const bool l_read = l_codec.deserialize(l_text.data(), int(l_text.size()), &l_message);
        if (l_read != (&l_text == &l_good) || !l_message) ++l_errors;
        delete l_message;

        DeviceEventRequestQuality l_quality;
        l_quality.setRequestId(kId);
        l_quality.setQualities({{POSITION_RIGHT_SLAP, l_i}});
        char* l_out = nullptr;
        int l_length = 0;
        if (!l_codec.serialize(&l_quality, &l_out, &l_length)) ++l_errors;
        std::free(l_out);
      }
    });
  for (std::thread& l_thread : l_threads) l_thread.join();
  EXPECT_EQ(l_errors.load(), 0);
}
