// Standard finger placements and timelines.
#include "DravikEmulator.h"

namespace dravik_emulator {

// Counts outside 1 to 4 are clamped, so the result is never empty.
std::vector<Finger> standardFingers(int i_count) {
  if (i_count < 1) i_count = 1;
  if (i_count > 4) i_count = 4;
  std::vector<Finger> l_fingers;
  for (int l_i = 0; l_i < i_count; ++l_i) {
    Finger l_finger;
    // Spreads the centres evenly about column 800: one finger at 800, two at 600 and 1000, four at
    // 200, 600, 1000 and 1400.
    l_finger.m_x = 800.0 + (l_i - (i_count - 1) * 0.5) * 400.0;
    l_finger.m_y = 750.0;
    l_fingers.push_back(l_finger);
  }
  return l_fingers;
}

std::vector<SceneStep> fingerTimeline(int i_count, uint32_t i_emptyFrames, uint32_t i_arriveFrames,
                                      uint32_t i_holdFrames) {
  std::vector<SceneStep> l_steps;
  // A phase of zero frames before the hold is left out altogether.
  if (i_emptyFrames > 0) l_steps.push_back(SceneStep{i_emptyFrames, SceneKind::Empty, {}});
  if (i_arriveFrames > 0) {
    // Arriving: lower on the glass and not yet pressed flat.
    std::vector<Finger> l_arriving = standardFingers(i_count);
    // From the standard finger this makes centre row 840, width 119 and height 252.
    for (Finger& l_finger : l_arriving) {
      l_finger.m_y += 90.0;
      l_finger.m_width *= 0.7;
      l_finger.m_height *= 0.6;
    }
    l_steps.push_back(SceneStep{i_arriveFrames, SceneKind::Fingers, l_arriving});
  }
  l_steps.push_back(SceneStep{i_holdFrames, SceneKind::Fingers, standardFingers(i_count)});
  l_steps.push_back(SceneStep{1, SceneKind::Empty, {}});
  return l_steps;
}

}  // namespace dravik_emulator
