#include "BDS_SDKLeds.h"

#include "BDS_Log.h"
#include "BDS_SDKCommands.h"

namespace {
const int g_i_weakScore = 25;
const int g_i_goodScore = 43;
const unsigned int g_u_ledOff = 0;
const unsigned int g_u_ledWeak = 1;    // lit, colour 0
const unsigned int g_u_ledMedium = 9;  // lit, colour 2
const unsigned int g_u_ledGood = 5;    // lit, colour 1

const int g_i_thumbLeft = 5;
const int g_i_thumbRight = 6;
// All-off order: right hand, left hand, the LEDs no animation uses, the thumbs.
const int g_i_allLeds[] = {11, 10, 9, 8, 3, 2, 1, 0, 4, 12, 5, 6, 7};

const int* BDS_Scores(const BDS_PresenceDetectionResult* i_result) {
  static const int s_none[4] = {0, 0, 0, 0};
  return i_result ? i_result->m_fingerScore : s_none;
}
}  // namespace

unsigned int BDS_LedStateForScore(int i_score) {
  if (i_score <= 0) return g_u_ledOff;
  if (i_score < g_i_weakScore) return g_u_ledWeak;
  if (i_score < g_i_goodScore) return g_u_ledMedium;
  return g_u_ledGood;
}

// Straight to the ILV builder: the animations run on the extraction thread, and a pending
// error must stay for the getter that reports it.
bool BDS_AnimateSingleLed(int i_handle, int i_led, int i_score) {
  BDS_LOG(2, "Entering BDS_AnimateSingleLed for LED %d.\n", i_led);
  unsigned int l_state = BDS_LedStateForScore(i_score);
  return BDS_ILV_SetLedState(i_handle, i_led, static_cast<int>((l_state >> 2) & 3),
                             static_cast<int>(l_state & 3)) != ILV_STATUS_NO_ANSWER;
}

int BDS_AnimateLeds(int i_handle, const BDS_PresenceDetectionResult* i_result) {
  BDS_LOG(2, "Entering BDS_AnimateLeds.\n");
  const int* l_s = BDS_Scores(i_result);
  for (int i = 0; i < 4; i++)
    if (!BDS_AnimateSingleLed(i_handle, 11 - i, l_s[i])) break;
  BDS_LOG(2, "Exiting BDS_AnimateLeds.\n");
  return 0;
}

int BDS_AnimateLedsLeft(int i_handle, const BDS_PresenceDetectionResult* i_result) {
  BDS_LOG(2, "Entering BDS_AnimateLedsLeft.\n");
  const int* l_s = BDS_Scores(i_result);
  for (int i = 3; i >= 0; i--)
    if (!BDS_AnimateSingleLed(i_handle, i, l_s[i])) break;
  BDS_LOG(2, "Exiting BDS_AnimateLedsLeft.\n");
  return 0;
}

// The six thumb rules in order; a rule whose finger is absent sets nothing.
int BDS_AnimateLedsThumb(int i_handle, const BDS_PresenceDetectionResult* i_result) {
  BDS_LOG(2, "Entering BDS_AnimateLedsThumb.\n");
  const int* l_s = BDS_Scores(i_result);
  const struct {
    bool m_applies;
    int m_led;
    int m_score;
  } l_rules[] = {
      {l_s[0] > 0, g_i_thumbLeft, l_s[0]},
      {l_s[1] > 0, l_s[0] > 0 ? g_i_thumbRight : g_i_thumbLeft, l_s[1]},
      {l_s[1] > 0, g_i_thumbLeft, l_s[1]},
      {l_s[2] > 0, g_i_thumbRight, l_s[2]},
      {l_s[2] > 0, l_s[3] > 0 ? g_i_thumbLeft : g_i_thumbRight, l_s[2]},
      {l_s[3] > 0, g_i_thumbRight, l_s[3]},
  };
  for (const auto& l_rule : l_rules)
    if (l_rule.m_applies && !BDS_AnimateSingleLed(i_handle, l_rule.m_led, l_rule.m_score)) break;
  BDS_LOG(2, "Exiting BDS_AnimateLedsThumb.\n");
  return 0;
}

int BDS_AnimateLedsAllOff(int i_handle, const BDS_PresenceDetectionResult*) {
  BDS_LOG(2, "Entering BDS_AnimateLedsAllOff.\n");
  for (int l_led : g_i_allLeds)
    if (!BDS_AnimateSingleLed(i_handle, l_led, 0)) break;
  BDS_LOG(2, "Exiting BDS_AnimateLedsAllOff.\n");
  return 0;
}
