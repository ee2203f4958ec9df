// Per-frame decision of a detection: whether fingers are tracked, which frame is the best so
// far, and when the detection ends.
#include <string.h>

#include "DTPR_Context.h"

namespace {

// Which of the steps after the state machine a branch leaves out.
enum Skip { kSkipNone, kSkipSave, kSkipSaveAndEmptyRun };

bool isState(const DTPR_Context* c, int i_a, int i_b) {
  return c->m_state == i_a || c->m_state == i_b;
}

// Types 3 to 8 first wait for an empty sensor and/or refuse objects that are not fingers;
// returns true when the type decided the frame.
bool decideByType(DTPR_Context* c, int i_score, Skip* o_skip) {
  // A start index of -1 means no tracking has begun. Once one has, the OCCUPIED and NOT_FINGER
  // branches below no longer apply and decideByTracking takes over.
  const bool l_notTracking = c->m_trackStart == -1;
  const bool l_fingerish = i_score < c->m_params.m_presence;
  const int t = c->m_type;
  // The first frame that passes sets EMPTY, a state this test does not accept, so later frames go
  // on to tracking. If both reasons to refuse hold, NOT_FINGER wins over OCCUPIED.
  if ((t == 7 || t == 8) &&
      (c->m_state == DTPR_STATE_OPENED ||
       (isState(c, DTPR_STATE_OCCUPIED, DTPR_STATE_NOT_FINGER) && l_notTracking))) {
    if (c->m_notFinger || l_fingerish) {
      c->m_state = c->m_notFinger ? DTPR_STATE_NOT_FINGER : DTPR_STATE_OCCUPIED;
      *o_skip = kSkipSaveAndEmptyRun;
    } else {
      c->m_state = DTPR_STATE_EMPTY;
      *o_skip = kSkipSave;
    }
    return true;
  }
  if ((t == 5 || t == 6) &&
      (c->m_state == DTPR_STATE_OPENED || (c->m_state == DTPR_STATE_OCCUPIED && l_notTracking))) {
    c->m_state = l_fingerish ? DTPR_STATE_OCCUPIED : DTPR_STATE_EMPTY;
    *o_skip = l_fingerish ? kSkipSaveAndEmptyRun : kSkipSave;
    return true;
  }
  if ((t == 3 || t == 4) &&
      (c->m_state == DTPR_STATE_OPENED || (c->m_state == DTPR_STATE_NOT_FINGER && l_notTracking))) {
    c->m_state = c->m_notFinger ? DTPR_STATE_NOT_FINGER : DTPR_STATE_EMPTY;
    *o_skip = c->m_notFinger ? kSkipSaveAndEmptyRun : kSkipSave;
    return true;
  }
  return false;
}

// Compares the frame with the mask stored by saveChosen, so a chosen frame must have been saved
// before the first call.
int match(DTPR_Context* c, const DTPR_FrameFindings* f, int* o_match, int* o_code) {
  return DTPR_MatchRegions(c, c->m_chosenMask, c->m_chosenLabelCount, f->m_mask, f->m_labelCount,
                           c->m_maskWidth * c->m_maskHeight, o_match, o_code);
}

// The run counts frames with indicators, drops to -1 on the first frame without them and to 0 on
// the next. From 0, the frames on, on, off, off give 1, 2, -1, 0.
void updateIndicatorRun(DTPR_Context* c) {
  c->m_emptyRun = 0;
  bool l_any = false;
  for (int i = 0; i < DTPR_INDICATORS; ++i) l_any = l_any || c->m_indicators[i] != 0;
  if (l_any) {
    ++c->m_indicatorRun;
    c->m_indicatorSeen = 1;
  } else {
    c->m_indicatorRun = c->m_indicatorSeen == 1 ? -1 : 0;
    c->m_indicatorSeen = 0;
  }
}

// Stability counts over the history after putting the new match value first.
void pushHistory(DTPR_Context* c, int i_match, int* o_stable, int* o_roughlyStable) {
  // m_waitStab must be at least 1 and fit the history, since it sets both the last index and the
  // length of the move.
  const int l_n = c->m_params.m_waitStab;
  const int l_s = c->m_params.m_stability;
  // The oldest value is counted before the shift drops it, so the rough count spans l_n + 1 values
  // and can exceed m_waitStab, as trackStill requires.
  int l_s3 = c->m_history[l_n - 1] <= 3 * l_s ? 1 : 0;
  memmove(c->m_history + 1, c->m_history, (size_t)(l_n - 1) * sizeof(int));
  c->m_history[0] = i_match;
  int l_stable = 0;
  for (int i = 0; i < l_n; ++i) {
    // Negative entries count towards neither total.
    if (c->m_history[i] < 0) continue;
    l_stable += c->m_history[i] <= l_s;
    l_s3 += c->m_history[i] <= 3 * l_s;
  }
  *o_stable = l_stable;
  *o_roughlyStable = l_s3;
}

// Tracking frame with fingers, after the first two: choose the frame and decide the end.
int trackStill(DTPR_Context* c, const DTPR_FrameFindings* f) {
  const DTPR_Parameters& p = c->m_params;
  updateIndicatorRun(c);
  ++c->m_trackLength;
  int l_match = 0;
  int l_code = 0;
  const int l_rc = match(c, f, &l_match, &l_code);
  if (l_rc != DTPR_OK) return l_rc;
  int l_stable = 0;
  int l_roughlyStable = 0;
  pushHistory(c, l_match, &l_stable, &l_roughlyStable);

  // With the option set and a choice marked free of indicators, a frame that shows some gets code
  // 1, so a match code of 2 cannot displace that choice by itself.
  const int l_code2 = c->m_indicatorCleared && c->m_indicatorSeen && c->m_option ? 1 : l_code;
  // Besides code 2, a frame replaces the choice when it is the first without rejected regions, the
  // first without indicators, or the first whose kept count equals the expected one.
  const bool l_choose = l_code2 == 2 || (c->m_chosenRejected > 0 && f->m_rejected == 0) ||
                        (c->m_option && !c->m_indicatorCleared && !c->m_indicatorSeen) ||
                        (c->m_countMismatch == 1 && c->m_keptCount == c->m_fingerCount);
  if (l_choose) {
    c->m_chosenIndex = c->m_frameIndex;
    c->m_countMismatch = c->m_keptCount != c->m_fingerCount;
    c->m_indicatorCleared = c->m_indicatorSeen == 0;
  } else if (l_match <= p.m_stability && l_code2 == 1 &&
             (int64_t)c->m_chosenScore - f->m_frameScore > 20) {
    c->m_chosenIndex = c->m_frameIndex;
  }

  c->m_state = DTPR_STATE_TRACKING;
  // While indicators show and no choice is free of them, the end is put off until their run
  // exceeds m_optionValue, even past m_max.
  if (c->m_indicatorSeen && !c->m_indicatorCleared && c->m_option &&
      c->m_indicatorRun <= c->m_optionValue) {
    return DTPR_OK;
  }
  // Tracking ends when it is too long, when all m_waitStab history values are stable, or when the
  // choice is old and every value in the wider rough count passes.
  const bool l_end =
      c->m_trackLength > p.m_max || l_stable >= p.m_waitStab ||
      (c->m_trackLength > p.m_waitStab && c->m_frameIndex - c->m_chosenIndex > p.m_waitStab &&
       l_roughlyStable > p.m_waitStab);
  // The retry count rises only when the found count is wrong, because a match stops the || first.
  // With m_waitCount 3, the third such frame ends the detection.
  if (!l_end) return DTPR_OK;
  // A wrong finger count postpones the end a few times, in case the last finger is coming.
  if (c->m_foundCount == c->m_fingerCount || ++c->m_retries >= p.m_waitCount) {
    c->m_state = DTPR_STATE_CAPTURED;
  }
  return DTPR_OK;
}

// Runs in three stages: waiting for fingers, the first two tracked frames, then trackStill. A
// frame is chosen by setting m_chosenIndex to the current index; DTPR_DecideFrame does the copying
// afterwards.
int decideByTracking(DTPR_Context* c, const DTPR_FrameFindings* f) {
  const bool l_seen = f->m_frameScore < c->m_params.m_presence && !c->m_notFinger;
  if (c->m_trackStart == -1) {
    if (l_seen) {
      ++c->m_trackLength;
      c->m_state = DTPR_STATE_TRACKING;
      // Choosing the first frame at once gives the next one a saved mask to match against.
      c->m_trackStart = c->m_chosenIndex = c->m_frameIndex;
    } else {
      // Keep the lowest-scoring frame, so that a close before any capture still has one.
      c->m_state = DTPR_STATE_EMPTY;
      // The first frames are taken without comparing, before m_chosenScore is relied on.
      if (c->m_frameIndex < 2 || f->m_frameScore < c->m_chosenScore) {
        c->m_chosenIndex = c->m_frameIndex;
      }
    }
    return DTPR_OK;
  }
  const int n = c->m_trackLength;
  if (n < 2) {
    if (!l_seen) {
      // Only the state changes. m_trackStart and m_trackLength stay, so fingers that return soon
      // continue the same tracking, until a long empty run resets it.
      c->m_state = DTPR_STATE_EMPTY;
      return DTPR_OK;
    }
    ++c->m_trackLength;
    c->m_state = DTPR_STATE_TRACKING;
    int l_match = 0;
    int l_code = 0;
    const int l_rc = match(c, f, &l_match, &l_code);
    if (l_rc != DTPR_OK) return l_rc;
    c->m_history[0] = l_match;
    if (l_code == 2 || (c->m_chosenRejected > 0 && f->m_rejected == 0)) {
      c->m_chosenIndex = c->m_frameIndex;
    }
    return DTPR_OK;
  }
  if (!l_seen) {
    // The fingers left: after a long enough tracking the chosen frame is final.
    const bool l_final = n >= 7 ||
                         (n >= 4 && c->m_frameIndex - c->m_chosenIndex >= c->m_params.m_wait);
    // Seven tracked frames are enough; four to six also need a choice at least m_wait frames old.
    // With m_wait 3, length 5 and a choice at frame 10, leaving at frame 12 gives EMPTY and at 13
    // CAPTURED.
    c->m_state = l_final ? DTPR_STATE_CAPTURED : DTPR_STATE_EMPTY;
    return DTPR_OK;
  }
  return trackStill(c, f);
}

void saveChosen(DTPR_Context* c, const DTPR_FrameFindings* f, const BDS_Image* i_frame) {
  const uint64_t l_rawBytes = (uint64_t)c->m_rawWidth * c->m_rawHeight;
  // The pixels are copied only if the frame has exactly the expected number of them, and
  // m_chosenSaves counts just these copies. The scores, centres and mask below are stored either
  // way.
  if (i_frame != nullptr && i_frame->m_imageData != nullptr &&
      (uint64_t)i_frame->m_width * i_frame->m_height == l_rawBytes) {
    memcpy(c->m_chosenFrame, i_frame->m_imageData, (size_t)l_rawBytes);
    ++c->m_chosenSaves;
  }
  c->m_chosenRejected = f->m_rejected;
  c->m_chosenLabelCount = f->m_labelCount;
  c->m_chosenScore = f->m_frameScore;
  memcpy(c->m_chosenCentreX, c->m_centreX, sizeof(c->m_centreX));
  memcpy(c->m_chosenCentreY, c->m_centreY, sizeof(c->m_centreY));
  if (f->m_mask != nullptr) {
    memcpy(c->m_chosenMask, f->m_mask, (size_t)c->m_maskWidth * c->m_maskHeight);
  }
  memcpy(c->m_chosenFingerScore, c->m_fingerScore, sizeof(c->m_fingerScore));
}

// The history, the state and the saved frame are kept. m_countMismatch starts at 1 so that
// trackStill can choose the first frame with the right kept count.
void resetTracking(DTPR_Context* c) {
  c->m_indicatorRun = 0;
  c->m_indicatorCleared = 0;
  c->m_countMismatch = 1;
  c->m_emptyRun = 0;
  c->m_chosenIndex = -1;
  c->m_retries = 0;
  c->m_trackLength = 0;
  c->m_trackStart = -1;
}

}  // namespace

// The context must already hold this frame's scores, centres, boxes and counts. The type rule
// comes first, then tracking, saving and the empty run; a failed match returns before o_result is
// written.
int DTPR_DecideFrame(DTPR_Context* io_context, const DTPR_FrameFindings* i_findings,
                     const BDS_Image* i_frame, DTPR_PresenceResult* o_result) {
  DTPR_Context* c = io_context;
  Skip l_skip = kSkipNone;
  if (!decideByType(c, i_findings->m_frameScore, &l_skip)) {
    const int l_rc = decideByTracking(c, i_findings);
    if (l_rc != DTPR_OK) return l_rc;
  }
  if (l_skip == kSkipNone && c->m_chosenIndex == c->m_frameIndex) {
    saveChosen(c, i_findings, i_frame);
  }
  // The && order makes the counter rise only on EMPTY frames that the type rule did not exclude.
  // With m_max 10, the 41st counted frame resets the tracking.
  if (l_skip != kSkipSaveAndEmptyRun && c->m_state == DTPR_STATE_EMPTY &&
      ++c->m_emptyRun > 4 * c->m_params.m_max) {
    resetTracking(c);
  }
  o_result->m_state = c->m_state;
  memcpy(o_result->m_fingerScore, c->m_fingerScore, sizeof(o_result->m_fingerScore));
  memcpy(o_result->m_fingerBox, c->m_fingerBox, sizeof(o_result->m_fingerBox));
  for (int i = 0; i < DTPR_INDICATORS; ++i) {
    o_result->m_indicators[i] = (unsigned char)c->m_indicators[i];
  }
  o_result->m_nbFingers = c->m_foundCount;
  return DTPR_OK;
}
