// The detection's state machine driven through its seam: per-frame findings as the
// segmentation would leave them, without images.
#include <gtest/gtest.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "DTPR_Context.h"

namespace {

const int kWidth = 1600;  // output area; masks are 200 x 187
const int kHeight = 1500;

DTPR_Parameters defaults() { return {1000, 15, 3, 4, 4, 15}; }

// Finger rectangles of a still hand in mask coordinates, moved right by i_shift pixels.
void drawHand(DTPR_Context* c, int i_fingers, int i_shift, std::vector<unsigned char>& o_mask) {
  o_mask.assign((size_t)c->m_maskWidth * c->m_maskHeight, 0);
  for (int k = 0; k < i_fingers; ++k) {
    const int l_cx = 25 + 50 * k + i_shift;
    const int l_cy = 93;
    for (int y = l_cy - 26; y < l_cy + 26; ++y) {
      for (int x = l_cx - 10; x < l_cx + 11; ++x) {
        if (x >= 0 && x < c->m_maskWidth)
          o_mask[(size_t)y * c->m_maskWidth + x] = (unsigned char)(k + 1);
      }
    }
    c->m_fingerScore[k] = 100;
    c->m_centreX[k] = 8 * l_cx;
    c->m_centreY[k] = 8 * l_cy;
  }
}

// One frame of a kind: F a still hand with every expected finger, P a still hand missing its
// last finger, M a hand that moves 8 mask pixels per frame, I a still hand with a placement
// indicator set, E an empty glass, N regions that are not fingers.
int feed(DTPR_Context* c, char i_kind, int i_frame, DTPR_PresenceResult* o_result) {
  std::vector<unsigned char> l_mask;
  for (int k = 0; k < DTPR_MAX_FINGERS; ++k) c->m_fingerScore[k] = 0;
  c->m_notFinger = 0;
  for (int i = 0; i < DTPR_INDICATORS; ++i) c->m_indicators[i] = i == 1 && i_kind == 'I';
  DTPR_FrameFindings l_f = {c->m_params.m_presence + 1, 0, 0, nullptr};
  int l_fingers = 0;
  if (i_kind == 'F' || i_kind == 'M' || i_kind == 'P' || i_kind == 'I') {
    l_fingers = i_kind == 'P' ? c->m_fingerCount - 1 : c->m_fingerCount;
    drawHand(c, l_fingers, i_kind == 'M' ? (i_frame % 2) * 8 : 0, l_mask);
    l_f.m_frameScore = 800;
    l_f.m_labelCount = l_fingers + 1;
  } else if (i_kind == 'N') {
    drawHand(c, 1, 0, l_mask);
    c->m_fingerScore[0] = 0;
    c->m_notFinger = 1;
    l_f.m_rejected = 1;
    l_f.m_labelCount = 2;
  } else {
    l_mask.assign((size_t)c->m_maskWidth * c->m_maskHeight, 0);
  }
  c->m_foundCount = c->m_keptCount = (unsigned char)l_fingers;
  l_f.m_mask = l_mask.data();
  ++c->m_frameIndex;
  return DTPR_DecideFrame(c, &l_f, nullptr, o_result);
}

// "F3 E2" -> "FFFEE".
std::string expand(const std::string& i_text) {
  std::istringstream l_in(i_text);
  std::string l_token;
  std::string l_out;
  while (l_in >> l_token) {
    const int l_count = l_token.size() > 1 ? std::stoi(l_token.substr(1)) : 1;
    l_out.append((size_t)l_count, l_token[0]);
  }
  return l_out;
}

char stateLetter(int i_state) { return "CETONXZ"[i_state]; }

struct Sequence {
  const char* m_name;
  int m_type;
  int m_fingers;
  const char* m_frames;  // kinds with repeat counts
  const char* m_states;  // C captured, E empty, T tracking, O occupied, N not a finger
  int m_waitCount = 0;   // the default 4
  int m_option = 0;      // placement indicators, with the option value 15
};

const Sequence kSequences[] = {
    {"type 1 tracks at once, captured on the 4th still frame", 1, 4, "F4", "T3 C"},
    {"type 2 behaves as type 1", 2, 2, "E F4", "E T3 C"},
    {"3 of 4 fingers: three ends postponed, then captured", 1, 4, "P7", "T6 C"},
    {"3 of 4 fingers with a wait count of 2", 1, 4, "P5", "T4 C", 2},
    {"lifted after two frames, tracking resumes where it stood", 1, 4, "F2 E2 F2", "T2 E2 T C"},
    {"lifted after seven frames: the chosen frame is final", 1, 4, "M7 E", "T7 C"},
    {"a moving hand ends only after Max tracked frames", 1, 4, "M16", "T15 C"},
    {"type 5: occupied until the glass is seen empty", 5, 4, "F3 E F4", "O3 E T3 C"},
    {"type 6 behaves as type 5", 6, 1, "E F4", "E T3 C"},
    {"type 3: a non-finger is refused, then fingers track", 3, 4, "N2 E F4", "N2 E T3 C"},
    {"type 3: fingers at the first frame give empty, never tracking", 3, 4, "F5", "E T3 C"},
    {"type 4 behaves as type 3", 4, 4, "N F5", "N E T3 C"},
    {"type 7: not a finger, then occupied, then empty", 7, 4, "N F E F4", "N O E T3 C"},
    {"4 x Max empty frames do not yet reset", 1, 4, "F2 E60 F2", "T2 E60 T C"},
    {"more than 4 x Max empty frames reset the tracking", 1, 4, "F2 E61 F4", "T2 E61 T3 C"},
    {"an indicator keeps the tracking going", 1, 4, "I5 F", "T5 C", 0, 1},
    {"an indicator keeps it going for at most the option value", 1, 4, "I18", "T17 C", 0, 1},
    {"without the option indicators change nothing; frames after the capture", 1, 4, "I5", "T3 C2"},
    {"fingers lifted after four frames: final once Wait frames passed", 1, 4, "P4 E4", "T4 E3 C"},
};

TEST(DtprStateMachine, FrameSequences) {
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(s.m_name);
    const DTPR_Parameters l_params = defaults();
    DTPR_Context* c = nullptr;
    ASSERT_EQ(DTPR_OK, DTPR_CreateContext(s.m_type, s.m_fingers, 0, s.m_option, 15, s.m_waitCount,
                                          &l_params, 64, 48, kWidth, kHeight, &c));
    const std::string l_frames = expand(s.m_frames);
    std::string l_states;
    for (size_t i = 0; i < l_frames.size(); ++i) {
      DTPR_PresenceResult l_result;
      memset(&l_result, 0xEE, sizeof(l_result));
      ASSERT_EQ(DTPR_OK, feed(c, l_frames[i], (int)i, &l_result));
      ASSERT_EQ(l_result.m_state, c->m_state);
      l_states += stateLetter(l_result.m_state);
    }
    EXPECT_EQ(expand(s.m_states), l_states);
    DTPR_ReleaseContext(c);
  }
}

TEST(DtprStateMachine, ResultCarriesScoresBoxesAndFoundCount) {
  const DTPR_Parameters l_params = defaults();
  DTPR_Context* c = nullptr;
  ASSERT_EQ(DTPR_OK, DTPR_CreateContext(1, 4, 0, 0, 0, 4, &l_params, 64, 48, kWidth, kHeight, &c));
  c->m_fingerBox[2][0] = 77;
  c->m_fingerBox[2][3] = 105;
  DTPR_PresenceResult l_result;
  ASSERT_EQ(DTPR_OK, feed(c, 'P', 0, &l_result));
  EXPECT_EQ(DTPR_STATE_TRACKING, l_result.m_state);
  EXPECT_EQ(3, l_result.m_nbFingers);
  EXPECT_EQ(100, l_result.m_fingerScore[2]);
  EXPECT_EQ(0, l_result.m_fingerScore[3]);
  EXPECT_EQ(77, l_result.m_fingerBox[2][0]);
  EXPECT_EQ(105, l_result.m_fingerBox[2][3]);
  // The first tracked frame is the chosen one: its mask and scores are kept.
  EXPECT_EQ(0, c->m_chosenIndex);
  EXPECT_EQ(100, c->m_chosenFingerScore[0]);
  EXPECT_EQ(4, c->m_chosenLabelCount);
  DTPR_ReleaseContext(c);
}

TEST(DtprMatchRegions, StillMovedAndShrunkHands) {
  const DTPR_Parameters l_params = defaults();
  DTPR_Context* c = nullptr;
  ASSERT_EQ(DTPR_OK, DTPR_CreateContext(1, 4, 0, 0, 0, 4, &l_params, 64, 48, kWidth, kHeight, &c));
  std::vector<unsigned char> l_chosen;
  drawHand(c, 4, 0, l_chosen);
  memcpy(c->m_chosenFingerScore, c->m_fingerScore, sizeof(c->m_fingerScore));
  const int l_pixels = c->m_maskWidth * c->m_maskHeight;
  struct Case {
    const char* m_name;
    int m_fingers;
    int m_shift;
    int m_match;
    int m_code;
  } const kCases[] = {
      // 4 fingers x 21 x 52 pixels: a shift of 8 columns changes 4 x 2 x 8 x 52 pixels.
      {"still", 4, 0, 0, 2},
      {"moved", 4, 8, 4 * 2 * 8 * 52 / 40, 2},
      {"a finger lifted", 3, 0, 21 * 52 / 40, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    std::vector<unsigned char> l_mask;
    for (int j = 0; j < 4; ++j) c->m_fingerScore[j] = 0;
    drawHand(c, k.m_fingers, k.m_shift, l_mask);
    int l_match = -1;
    int l_code = -1;
    ASSERT_EQ(DTPR_OK, DTPR_MatchRegions(c, l_chosen.data(), 5, l_mask.data(), k.m_fingers + 1,
                                         l_pixels, &l_match, &l_code));
    EXPECT_EQ(k.m_match, l_match);
    EXPECT_EQ(k.m_code, l_code);
  }
  DTPR_ReleaseContext(c);
}

}  // namespace
