// A scripted stand-in for the Halcore services the device object calls: results queued per
// function (else 0), every call recorded, plug and live callbacks fired on demand, and a
// detected capture that waits until the test completes it or the live callback stops it.
#pragma once

#include "BDS_Halcore.h"

#include <string>
#include <vector>

namespace fake {

struct Call {
  std::string m_name;
  long long m_a;
  long long m_b;
  long long m_c;
};

void reset();
// Forgets the recorded calls and the queued results; callbacks and settings stay.
void clearCalls();
// Next results of i_function, in order; once used up the function answers 0.
void queueResults(const std::string& i_function, const std::vector<int>& i_results);
// Next finger counts of BDS_GetDetectedImage calls that are answered at once (result queued).
void queueFingerCounts(const std::vector<int>& i_counts);
void setPlugStatus(int i_status);  // BDS_IsDeviceConnected's answer, 1 by default
void setFingerFiltering(bool i_on);
void setCapturedSize(uint32_t i_width, uint32_t i_height);  // images the getters deliver
void holdOpen(bool i_hold);         // BDS_OpenDeviceStandBy waits while held
void holdCalibration(bool i_hold);  // BDS_CalibrateDeviceForExploitation waits while held

std::vector<Call> calls(const std::string& i_function);
int count(const std::string& i_function);
std::vector<std::string> callNames();  // every call in order

// Plug callbacks as Halcore's notification thread would run them.
void fireArrival();
void fireRemoval();
// Runs the live callback; returns the live action it wrote.
unsigned char fireLive(const BDS_Image* i_image, const BDS_PresenceDetectionResult* i_detection);
// Ends a waiting BDS_GetDetectedImage with i_result and i_fingers fingers.
void completeDetection(int i_result, int i_fingers);
bool detectionWaiting();

}  // namespace fake
