/*
 * Runs the ring through its public functions, first from one thread and finally with a producer
 * and a consumer. The fixture resets the image counters and opens the ring before each test, then
 * terminates it and compares allocated with released buffers, so every test is a leak check too.
 * The helpers insert numbered frames and drain the ring, checking each frame on its way out.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BDS_ImageCounters.h"
#include "BDS_SDKFifo.h"

namespace {

class Fifo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before anything is allocated, so that the comparison in TearDown covers this test
    // alone.
    BDS_imageResetCounters();
    BDS_fifoInitialize(&m_fifo);
  }
  void TearDown() override {
    // Must come before the counters are read, because it releases the frames a test left in the
    // ring.
    BDS_fifoTerminate(&m_fifo);
    BDS_ImageCounters l_counters;
    BDS_imageGetCounters(&l_counters);
    EXPECT_EQ(l_counters.m_allocated, l_counters.m_released);
  }

  // A frame whose first pixel carries its number, so that order and ownership can be checked.
  int insert(uint32_t i_number) {
    // The first pixel holds one byte, so numbers above 255 would fail the comparison in
    // extractAll.
    unsigned char* l_pixels = BDS_imageAllocate(4 * 3);
    l_pixels[0] = (unsigned char)i_number;
    return BDS_fifoInsert(&m_fifo, l_pixels, 4, 3, i_number);
  }

  // Drains until the extract returns 1. Each extracted buffer belongs to the test and has to be
  // released here.
  std::vector<uint32_t> extractAll() {
    std::vector<uint32_t> l_numbers;
    BDS_Image l_image{};
    while (BDS_fifoExtract(&m_fifo, &l_image) == 0) {
      EXPECT_EQ(4u, l_image.m_width);
      EXPECT_EQ(3u, l_image.m_height);
      EXPECT_EQ(0u, l_image.m_magic);  // frames in the ring are not sealed
      EXPECT_EQ(l_image.m_imageNumber, l_image.m_imageData[0]);
      l_numbers.push_back(l_image.m_imageNumber);
      BDS_imageRelease(l_image.m_imageData);
    }
    return l_numbers;
  }

  // A zero timeout only polls, and the manual-reset event stays set after a successful wait.
  bool eventSet() { return WaitForSingleObject(m_fifo.m_fifoEvent, 0) == WAIT_OBJECT_0; }

  uint32_t released() {
    BDS_ImageCounters l_counters;
    BDS_imageGetCounters(&l_counters);
    return l_counters.m_released;
  }

  // Value-initialised so that m_fifoOpen starts false; otherwise the first initialise would try to
  // terminate a ring that was never opened.
  BDS_FifoData m_fifo{};
};

TEST_F(Fifo, OverrunPolicies) {
  const struct {
    uint8_t m_policy;
    std::vector<uint32_t> m_left;
  } l_cases[] = {
      {0, {2, 3, 4, 5, 6}},  // the oldest frame makes room
      {FIFO_POLICY_REPLACE_NEWEST, {1, 2, 3, 4, 6}},
      {7, {2, 3, 4, 5, 6}},  // any other value drops the oldest
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE((int)l_case.m_policy);
    // Initialising sets the policy back to 0 and clears the overrun count, so the policy has to be
    // assigned afterwards.
    BDS_fifoInitialize(&m_fifo);
    m_fifo.m_fifoOverrunPolicy = l_case.m_policy;
    const uint32_t l_releasedBefore = released();
    // Six frames meet five slots, so only the sixth overruns: it costs frame 1 under policy 0 and
    // frame 5 under policy 1.
    for (uint32_t l_number = 1; l_number <= 6; ++l_number) EXPECT_EQ(0, insert(l_number));
    EXPECT_EQ(1u, m_fifo.m_fifoOverruns.load());
    EXPECT_EQ(FIFO_SLOTS, m_fifo.m_fifoCount.load());
    EXPECT_EQ(l_releasedBefore + 1, released());
    EXPECT_EQ(l_case.m_left, extractAll());
    // A second lap of the ring keeps the order.
    for (uint32_t l_number = 7; l_number <= 9; ++l_number) insert(l_number);
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9}), extractAll());
  }
}

TEST_F(Fifo, EventFollowsContent) {
  EXPECT_FALSE(eventSet());
  BDS_Image l_untouched{};
  // A marker value: an extract from the empty ring must leave the record as it was.
  l_untouched.m_width = 99;
  BDS_Image l_image = l_untouched;
  EXPECT_EQ(1, BDS_fifoExtract(&m_fifo, &l_image));
  EXPECT_EQ(99u, l_image.m_width);
  EXPECT_EQ(nullptr, l_image.m_imageData);
  insert(1);
  EXPECT_TRUE(eventSet());
  insert(2);
  ASSERT_EQ(0, BDS_fifoExtract(&m_fifo, &l_image));
  BDS_imageRelease(l_image.m_imageData);
  // One frame remains, so the event must still be set; the next extract takes the last one and
  // resets it.
  EXPECT_TRUE(eventSet());
  ASSERT_EQ(0, BDS_fifoExtract(&m_fifo, &l_image));
  BDS_imageRelease(l_image.m_imageData);
  EXPECT_FALSE(eventSet());
  // A reader woken by the event of another device finds the ring empty and the event reset.
  SetEvent(m_fifo.m_fifoEvent);
  EXPECT_EQ(1, BDS_fifoExtract(&m_fifo, &l_image));
  EXPECT_FALSE(eventSet());
}

TEST_F(Fifo, PurgeOfAFullRing) {
  for (uint32_t l_number = 1; l_number <= 5; ++l_number) insert(l_number);
  const uint32_t l_releasedBefore = released();
  EXPECT_EQ(0, BDS_fifoPurge(&m_fifo));
  EXPECT_EQ(l_releasedBefore + 5, released());
  EXPECT_EQ(5u, m_fifo.m_fifoPurged.load());
  EXPECT_EQ(0u, m_fifo.m_fifoCount.load());
  // Five inserts brought the write index round to 0, and the purge moves the read index the same
  // five steps.
  EXPECT_EQ(m_fifo.m_fifoRead, m_fifo.m_fifoWrite);
  EXPECT_FALSE(eventSet());
  insert(6);
  EXPECT_EQ((std::vector<uint32_t>{6}), extractAll());
}

TEST_F(Fifo, ClosedRingTakesNoFrame) {
  insert(1);
  EXPECT_EQ(0, BDS_fifoTerminate(&m_fifo));
  EXPECT_EQ(nullptr, m_fifo.m_fifoMutex.handle());
  EXPECT_EQ(nullptr, m_fifo.m_fifoEvent);
  // A late frame is released, not stored where nobody will free it.
  EXPECT_EQ(1, insert(2));
  BDS_Image l_image{};
  EXPECT_EQ(1, BDS_fifoExtract(&m_fifo, &l_image));
  EXPECT_EQ(0, BDS_fifoPurge(&m_fifo));
  // A second terminate returns at once, which also lets TearDown call it again.
  EXPECT_EQ(0, BDS_fifoTerminate(&m_fifo));
}

TEST_F(Fifo, ReopenWithoutTerminateReleasesHeldFrames) {
  insert(1);
  insert(2);
  // The ring is still open, so this call terminates it first and releases frames 1 and 2; TearDown
  // would see the leak otherwise.
  BDS_fifoInitialize(&m_fifo);
  EXPECT_EQ(0u, m_fifo.m_fifoCount.load());
  EXPECT_TRUE(extractAll().empty());
}

TEST_F(Fifo, ProducerAndConsumerThreads) {
  // Every frame is either taken in order by the reader or released by an overrun.
  const uint32_t l_frames = 20000;
  std::thread l_producer([&] {
    for (uint32_t l_number = 1; l_number <= l_frames; ++l_number) {
      unsigned char* l_pixels = BDS_imageAllocate(16);
      BDS_fifoInsert(&m_fifo, l_pixels, 4, 4, l_number);
    }
  });
  std::vector<uint32_t> l_taken;
  BDS_Image l_image{};
  // The last frame cannot be lost: policy 0 drops the oldest, and nothing is inserted after it.
  while (l_taken.empty() || l_taken.back() != l_frames) {
    // The time limit makes a missed signal fail the test instead of hanging it.
    if (WaitForSingleObject(m_fifo.m_fifoEvent, 1000) != WAIT_OBJECT_0) break;
    while (BDS_fifoExtract(&m_fifo, &l_image) == 0) {
      l_taken.push_back(l_image.m_imageNumber);
      BDS_imageRelease(l_image.m_imageData);
    }
  }
  l_producer.join();  // the producer stops before the ring is terminated
  ASSERT_FALSE(l_taken.empty());
  EXPECT_EQ(l_frames, l_taken.back());
  // Overruns may leave gaps, but the numbers must strictly rise.
  for (size_t l_i = 1; l_i < l_taken.size(); ++l_i) ASSERT_LT(l_taken[l_i - 1], l_taken[l_i]);
  // Taken, overrun and still held frames together account for every insert.
  EXPECT_EQ(l_frames, l_taken.size() + m_fifo.m_fifoOverruns.load() + m_fifo.m_fifoCount.load());
}

}  // namespace
