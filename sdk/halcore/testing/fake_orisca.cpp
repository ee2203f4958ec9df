/*
 * Plays the Orisca library for tests: the loader gets a function table from getInterface, and the
 * functions in it count their calls and return the results set in g_s_control. Image functions
 * fill their output with a uniform grey instead of correcting anything. Opening the mode must come
 * before normalising, since it stores the output size used there. The state is global and has no
 * lock.
 */
#include "fake_orisca.h"

#include <string.h>

#include "BDS_Ics.h"
#include "BDS_Interface.h"

namespace {
FakeOriscaControl g_s_control;

int open27(BDS_IcsSession* io_session) {
  g_s_control.m_open27++;
  io_session->m_size = 24;
  return 0;
}
int close27(BDS_IcsSession*) {
  g_s_control.m_close27++;
  return 0;
}
// Normalised images have the output area's size, as Orisca's correction gives them.
uint16_t g_u_outputWidth = 0;
uint16_t g_u_outputHeight = 0;

// Entries 2 and 3 of the output area are taken as width and height, and are kept even when the
// scripted result is a failure.
int openMode(BDS_IcsSession*, const BDS_Buffer*, const uint16_t*, const uint16_t* i_outputArea) {
  g_s_control.m_openMode++;
  g_u_outputWidth = i_outputArea[2];
  g_u_outputHeight = i_outputArea[3];
  return g_s_control.m_openModeResult;
}
int closeMode(BDS_IcsSession*) {
  g_s_control.m_closeMode++;
  return 0;
}
int normalize(BDS_IcsSession*, BDS_Image*, int i_factor, BDS_Image* o_output) {
  g_s_control.m_normalize++;
  if (g_s_control.m_normalizeResult != 0) return g_s_control.m_normalizeResult;
  // A factor of 0 counts as 1, and the division rounds down: 501 with factor 2 gives 250. The
  // caller's buffer must hold the resulting width times height. A scripted failure returns earlier
  // and leaves the output untouched.
  o_output->m_width = g_u_outputWidth / (i_factor ? i_factor : 1);
  o_output->m_height = g_u_outputHeight / (i_factor ? i_factor : 1);
  memset(o_output->m_imageData, g_s_control.m_normalizedGrey,
         static_cast<size_t>(o_output->m_width) * o_output->m_height);
  return 0;
}
int detect(BDS_IcsSession*, BDS_Image*, int, BDS_Image*, BDS_PresenceDetectionResult* o_result) {
  // Frames count from 1, failed calls included, and opening a detection does not restart the
  // count.
  int l_frame = ++g_s_control.m_detect;
  if (g_s_control.m_detectResult != 0) return g_s_control.m_detectResult;
  int l_capturedAt = g_s_control.m_capturedAtFrame;
  // With m_capturedAtFrame at 3, frames 1 and 2 give state 2 and frame 3 onwards gives 0. At 0 the
  // state stays 2.
  o_result->m_state = (l_capturedAt != 0 && l_frame >= l_capturedAt) ? 0 : 2;
  o_result->m_fingerScore[0] = 40;
  return 0;
}
int nothing(BDS_IcsSession*) { return 0; }
int openDetection(BDS_IcsSession*, int i_type, int, int, int, int) {
  g_s_control.m_openDetection++;
  g_s_control.m_lastDetectionType = i_type;
  // Types 1 to 8 are accepted; 0 or 9 gives -32001, though the call is still counted and its type
  // kept.
  return (i_type < 1 || i_type > 8) ? -32001 : 0;
}
// Writes the detected image as Orisca does at close: the output-area pixels it is given.
int closeDetection(BDS_IcsSession*, BDS_Image* io_image, BDS_PresenceDetectionResult*) {
  g_s_control.m_closeDetection++;
  if (g_s_control.m_closeDetectionResult != 0) return g_s_control.m_closeDetectionResult;
  // The close also works without an image or without pixels; then only the call is counted.
  if (io_image && io_image->m_imageData)
    memset(io_image->m_imageData, g_s_control.m_normalizedGrey,
           static_cast<size_t>(io_image->m_width) * io_image->m_height);
  return 0;
}
int fingersDetected(BDS_IcsSession*, int* o_count) {
  *o_count = g_s_control.m_fingersDetected;
  return 0;
}

// The position is the slot number, and slots 4, 5, 12 and 14 are empty. The casts hide the
// signatures from the compiler, so each function must match by hand what the caller expects in its
// slot.
void* g_p_table[ICS_SLOT_COUNT] = {reinterpret_cast<void*>(&open27),
                                   reinterpret_cast<void*>(&close27),
                                   reinterpret_cast<void*>(&openMode),
                                   reinterpret_cast<void*>(&closeMode),
                                   nullptr,
                                   nullptr,
                                   reinterpret_cast<void*>(&normalize),
                                   reinterpret_cast<void*>(&nothing),
                                   reinterpret_cast<void*>(&nothing),
                                   reinterpret_cast<void*>(&openDetection),
                                   reinterpret_cast<void*>(&detect),
                                   reinterpret_cast<void*>(&closeDetection),
                                   nullptr,
                                   reinterpret_cast<void*>(&fingersDetected),
                                   nullptr};
}  // namespace

// Points at the live control, so a test's change applies from the next call.
FakeOriscaControl* fakeOriscaControl(void) { return &g_s_control; }

// All four pointers must be valid, as each is written unchecked. C linkage keeps the name plain
// for a lookup by name.
extern "C" __attribute__((visibility("default"))) int getInterface(int* o_type, int* o_version,
                                                                   void*** o_table, int* o_count) {
  *o_type = DLL_TYPE_ICS;
  *o_version = ICS_INTERFACE_VERSION;
  *o_table = g_p_table;
  *o_count = ICS_SLOT_COUNT;
  return 0;
}
