// Image getters: the wait for a capture's final image, and what a getter does with the image
// it hands over (deliver it, or invalidate it on failure).
#pragma once

#include <stdint.h>

#include "BDS_Image.h"

enum BDS_CaptureOutcome {
  BDS_OUTCOME_SESSION = 0,  // "SessionEvent": the final image is ready
  BDS_OUTCOME_STOP,         // "Local\StopDVCapture"
  BDS_OUTCOME_TIMEOUT,
  BDS_OUTCOME_UNPLUGGED,
  BDS_OUTCOME_FAILED  // the wait itself failed
};

// Waits in 200 ms slices for either event of the device until i_timeoutMs has passed, and
// stops early when the device is unplugged. A zero time-out does not wait.
BDS_CaptureOutcome BDS_WaitCapture(int i_handle, uint64_t i_timeoutMs);
// One wait for the whole time-out, without the unplug check.
BDS_CaptureOutcome BDS_WaitCaptureOnce(int i_handle, uint32_t i_timeoutMs);
// What is left at this moment of a getter's time-out of i_timeoutMs counted from i_startMs
// (GetTickCount64 at its call): what the getter spent before its wait, on a mode change whose
// command the scanner left unanswered, belongs to it.
uint64_t BDS_RemainingTimeout(uint64_t i_startMs, uint64_t i_timeoutMs);

// True when Cablet reports the device unplugged.
bool BDS_IsUnplugged(int i_handle);
// Moves the device's final image into *o_image: the pixels become the caller's.
void BDS_TakeFinalImage(int i_handle, BDS_Image* o_image);
// A failed capture's image: pixels set to 255 when there are any, else no image at all.
void BDS_InvalidateImage(BDS_Image* io_image);
// Optional processes, seal and count (i_counter: a BDS_StatisticsCounter). An image without
// pixels is not delivered: it is invalidated and false returned.
bool BDS_DeliverImage(int i_handle, BDS_Image* io_image, int i_counter);
// The code of a capture that ended without its image: broken, unplugged or timed out.
int BDS_CaptureFailure(int i_handle, BDS_CaptureOutcome i_outcome);
