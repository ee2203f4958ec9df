// LED animations of a presence detection: each finger LED shows how well its finger is seen.
// The four animations themselves are declared in BDS_PendingServices.h, where the open, close
// and extraction find them.
#pragma once

#include "BDS_PendingServices.h"

// The LED state word shown for a finger score (0 off; 1, 9 or 5 lit in colour 0, 2 or 1).
unsigned int BDS_LedStateForScore(int i_score);
// Sets one LED to the state of its finger's score.
void BDS_AnimateSingleLed(int i_handle, int i_led, int i_score);
