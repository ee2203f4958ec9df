// DTPR: presence detection of a slap capture. Each live frame is corrected to a quarter of the
// output size, segmented into finger regions and pushed through a state machine that tracks the
// fingers until they lie still; the close hands back the chosen frame corrected to full size.
// Orisca's entry points call these functions under the session's processing and presence locks;
// DTPR itself holds no lock and no global state.
#pragma once

#include <stdint.h>

#include "BDS_Image.h"
#include "GeometryLib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results; Orisca's entry points add -32000.
#define DTPR_OK 0
#define DTPR_ERR_PRIMITIVE (-1)     // resize or copy of libqmx failed
#define DTPR_ERR_MEMORY (-2)        // allocation failed
#define DTPR_ERR_ARGUMENT (-3)      // bad argument or context state
#define DTPR_ERR_SEGMENTATION (-5)  // a libqmx call of the segmentation failed
#define DTPR_ERR_GEOMETRY (-6)      // no correction maps, or the correction failed

typedef enum DtprState {
  DTPR_STATE_CAPTURED = 0,
  DTPR_STATE_EMPTY = 1,
  DTPR_STATE_TRACKING = 2,
  DTPR_STATE_OCCUPIED = 3,
  DTPR_STATE_NOT_FINGER = 4,
  DTPR_STATE_OPENED = 5,
  DTPR_STATE_CLOSED = 6
} DtprState;

// Orisca's form of the per-frame result: the fields of Halcore's BDS_PresenceDetectionResult
// (BDS_Device.h), in the same order, and the finger count. Orisca's entry points copy the shared
// fields from and to Halcore's record; the count reaches Halcore only through
// BDS_ICS_GetNbFingerDetected.
typedef struct DTPR_PresenceResult {
  int m_state;
  int m_fingerScore[4];        // positions 0 to 3, left to right; 0 = no finger
  uint16_t m_fingerBox[4][4];  // x, y, width, height in the reduced output image
  unsigned char m_indicators[6];
  int m_nbFingers;  // finger regions found in the frame, before limiting to the expected count
} DTPR_PresenceResult;

typedef struct DTPR_Context DTPR_Context;

// The session's parts that DTPR uses: its geometry corrector (maps built by the mode opening)
// and its detection slot, which holds the context between open and close.
typedef struct DTPR_Session {
  GeometryCorrector** m_corrector;
  DTPR_Context* m_detection;
} DTPR_Session;

// Opens a detection: type 1 to 8, 1 to 4 fingers, single-frame flag 0 or 1 (sensor-cleaning
// check), option 0 or 1 (placement indicators), option value, wait count.
int DTPR_Open(DTPR_Session* io_session, int i_type, int i_nbFingers, int i_singleFrame,
              int i_option, int i_optionValue, int i_waitCount);
// One frame (raw area's size): writes the frame reduced by i_factor into io_output, whose
// width x height on entry is the capacity of its pixel buffer, and the frame's result.
int DTPR_ProcessImage(DTPR_Session* io_session, const BDS_Image* i_frame, int i_factor,
                      BDS_Image* io_output, DTPR_PresenceResult* o_result);
// Writes the chosen frame corrected to the output area into io_image (its pixels must hold the
// output area), the final state and the chosen finger scores, then releases the context.
int DTPR_Close(DTPR_Session* io_session, BDS_Image* io_image, DTPR_PresenceResult* io_result);
// One frame of a single-frame context (the sensor-cleaning check).
int DTPR_CheckCleanSensor(DTPR_Session* io_session, const BDS_Image* i_frame,
                          DTPR_PresenceResult* o_result);

// "DTPR_KIRRAL_SLAPHOLVA v1.5"
const char* DTPR_GetVersion(void);

#ifdef __cplusplus
}
#endif
