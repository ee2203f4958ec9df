// LED animations of a presence detection: each finger LED shows how well its finger is seen.
// Each LED change is one command that waits for its answer; a scanner that leaves one
// unanswered is not sent the rest of the animation, which would only wait out every command.
#pragma once

#include "BDS_Device.h"

// The LED state word shown for a finger score (0 off; 1, 9 or 5 lit in colour 0, 2 or 1).
unsigned int BDS_LedStateForScore(int i_score);
// Sets one LED to the state of its finger's score; false when the scanner did not answer.
bool BDS_AnimateSingleLed(int i_handle, int i_led, int i_score);

// The animations drawn from the finger scores of a detection frame (a null result counts as
// no finger), and all LEDs off. 0.
int BDS_AnimateLeds(int i_handle, const BDS_PresenceDetectionResult* i_result);
int BDS_AnimateLedsLeft(int i_handle, const BDS_PresenceDetectionResult* i_result);
int BDS_AnimateLedsThumb(int i_handle, const BDS_PresenceDetectionResult* i_result);
int BDS_AnimateLedsAllOff(int i_handle, const BDS_PresenceDetectionResult* i_result);
