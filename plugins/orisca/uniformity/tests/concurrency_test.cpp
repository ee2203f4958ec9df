// Sessions correct frames while another session recalibrates: each frame sees either no
// state or a complete one (the sanitizer build of this test looks for data races).
#include "uniformity_fixture.h"

#include <atomic>
#include <thread>

namespace {

TEST_F(Uniformity, AppliesRaceSafelyWithComputeAndFree) {
  constexpr int k_w = 64, k_h = 48;
  std::atomic<bool> l_stop{false};
  std::atomic<int> l_bad{0}, l_applied{0};
  std::vector<std::thread> l_appliers;
  for (int l_t = 0; l_t < 3; ++l_t)
    l_appliers.emplace_back([&, l_t] {
      Bytes l_src(k_w * k_h, static_cast<unsigned char>(60 + l_t)), l_dst(l_src.size());
      while (!l_stop.load()) {
        const int l_rc = GlobalUniformity_Apply(l_src.data(), l_dst.data(), k_w, k_h, 1);
        if (l_rc == GU_OK) {
          ++l_applied;
          if (l_dst != l_src) ++l_bad;  // identity tables
        } else if (l_rc != GU_ERR_STATE) {
          ++l_bad;
        }
      }
    });
  for (int l_round = 0; l_round < 200; ++l_round) {
    ASSERT_EQ(0, computeIdentity(k_w, k_h, GU_OUTPUT_NONE));
    std::this_thread::yield();
    ASSERT_EQ(0, GlobalUniformity_Free());
  }
  ASSERT_EQ(0, computeIdentity(k_w, k_h, GU_OUTPUT_NONE));
  while (l_applied.load() == 0) std::this_thread::yield();
  l_stop = true;
  for (auto& l_th : l_appliers) l_th.join();
  EXPECT_EQ(0, l_bad.load());
}

}  // namespace
