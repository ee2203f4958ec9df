// Test double of Halcore's exploitation calibration, for tests on the fake transport, where no
// frames of the empty glass come: each call gives the next scripted result, then the result a
// quick calibration of a sound scanner gives (0 when manufactured, else
// RC_DEVICE_NOT_MANUFACTURED).
#pragma once

#include <functional>
#include <vector>

namespace fake_calibration {
void script(const std::vector<int>& i_results);
// Runs i_during in every call before it answers: a calibration that takes its time.
void whileCalibrating(const std::function<void()>& i_during);
// Calls since the last reset.
int calls();
void reset();
}  // namespace fake_calibration
