// One codec shared by the two server threads and the queue thread, without a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BERMessages.h"

namespace {

TEST(BerConcurrency, ThreadsShareOneCodec) {
  const BERMessages l_codec;
  const std::string l_id = "0123abcd-0000-4000-8000-0123456789ab";
  // The length 0x2c is 44: two 3-byte INTEGERs, the 2-byte string header and 36 identifier bytes.
  // The explicit count of 10 is needed because the literal contains a zero byte, which would
  // otherwise end the string.
  std::string l_frame("\x30\x2c\x02\x01\x00\x02\x01\x01\x04\x24", 10);
  l_frame += l_id;
  std::string l_refused = l_frame;
  // Index 7 holds the request code. The value 2 is refused, yet the error answer keeps the
  // received identifier, so both server threads can check the same one.
  l_refused[7] = 2;
  const std::vector<unsigned char> l_record(4000, 0x5a);
  std::atomic<int> l_faults{0};

  auto l_server = [&](const std::string& i_bytes, bool i_valid) {
    for (int l_i = 0; l_i < 300; ++l_i) {
      BERObject* l_object = nullptr;
      int l_consumed = 0;
      const bool l_ok = l_codec.deserialize(reinterpret_cast<const unsigned char*>(i_bytes.data()),
                                            int(i_bytes.size()), &l_object, &l_consumed);
      // Owns the result of each pass, be it a request or an error answer.
      std::unique_ptr<BERObject> l_owned(l_object);
      if (l_ok != i_valid || !l_object || l_object->getRequestId() != l_id) ++l_faults;
    }
  };
  auto l_queue = [&]() {
    for (int l_i = 0; l_i < 300; ++l_i) {
      BERResponse l_answer;
      l_answer.setRequestId(l_id);
      l_answer.setData(l_record.data(), int(l_record.size()));
      l_answer.setQualities({{2, l_i}});
      unsigned char* l_buffer = nullptr;
      int l_length = 0;
      if (!l_codec.serialize(&l_answer, &l_buffer, &l_length) || l_length < 4000) ++l_faults;
      std::free(l_buffer);
    }
  };
  std::thread l_video(l_server, l_frame, true);
  std::thread l_sample(l_server, l_refused, false);
  std::thread l_worker(l_queue);
  l_video.join();
  l_sample.join();
  l_worker.join();
  // Read after the joins, when no thread can still add a fault.
  EXPECT_EQ(l_faults.load(), 0);
}

}  // namespace
