// Orisca's side of the plug-in contract: the session record Halcore holds per device, the
// slot order of Orisca's table and the types of its entry points.
#pragma once

#include "BDS_Device.h"
#include "BDS_IcsSession.h"
#include "BDS_Image.h"

// One more than the highest slot, 14. A new slot has to raise it.
#define ICS_SLOT_COUNT 15

// The values are positions in Orisca's table, so both sides must agree on them. Renumbering or
// inserting a slot would make a caller reach another function through the wrong type.
enum BDS_IcsSlot {
  ICS_SLOT_OPEN27 = 0,
  ICS_SLOT_CLOSE27 = 1,
  ICS_SLOT_OPEN_MODE = 2,
  ICS_SLOT_CLOSE_MODE = 3,
  ICS_SLOT_COMPUTE_SESSION_CALIBRATION = 4,
  ICS_SLOT_CLEAN_SENSOR = 5,
  ICS_SLOT_NORMALIZE_IMAGE = 6,
  ICS_SLOT_CANCEL_BACKGROUND = 7,
  ICS_SLOT_CANCEL_FLARE = 8,
  ICS_SLOT_OPEN_PRESENCE_DETECTION = 9,
  ICS_SLOT_PROCESS_PRESENCE_DETECTION = 10,
  ICS_SLOT_CLOSE_PRESENCE_DETECTION = 11,
  ICS_SLOT_ANALYSE_IMAGE = 12,
  ICS_SLOT_GET_NB_FINGER_DETECTED = 13,
  ICS_SLOT_PROCESS_BITMAP = 14
};

#ifdef __cplusplus
extern "C" {
#endif
// Opening and closing take the record by pointer because both change it: the first fills it, the
// second empties it.
typedef int (*BDS_ICS_Open27Function)(BDS_IcsSession* io_session);
typedef int (*BDS_ICS_Close27Function)(BDS_IcsSession* io_session);
// Areas are x, y, width, height.
typedef int (*BDS_ICS_OpenModeFunction)(BDS_IcsSession* io_session,
                                        const BDS_Buffer* i_calibrationParameters,
                                        const uint16_t* i_rawArea, const uint16_t* i_outputArea);
// Names no mode, only the session, so BDS_ReopenOriscaMode closes the current mode before opening
// the next.
typedef int (*BDS_ICS_CloseModeFunction)(BDS_IcsSession* io_session);
// Unlike in the mode's opening, the calibration block is not const here, and neither are the two
// images.
typedef int (*BDS_ICS_ComputeSessionCalibrationParametersFunction)(
    BDS_IcsSession* io_session, BDS_Image* i_white, BDS_Image* i_black, int i_unused,
    BDS_Buffer* i_calibrationParameters, int i_outputType);
typedef int (*BDS_ICS_CleanSensorFunction)(BDS_IcsSession* io_session, BDS_Image* i_live,
                                           BDS_Image* i_reference, int i_unused1, int i_unused2,
                                           int i_outputType);
// Input and output are separate images, but the raw one is not const either, so a caller should
// not count on it being unchanged.
typedef int (*BDS_ICS_NormalizeImageFunction)(BDS_IcsSession* io_session, BDS_Image* io_raw,
                                              int i_factor, BDS_Image* o_output);
// One type for two slots, background (7) and flare (8). Neither is given an image, so the session
// is all they have to work on.
typedef int (*BDS_ICS_CancelFunction)(BDS_IcsSession* io_session);
typedef int (*BDS_ICS_OpenPresenceDetectionProcessFunction)(BDS_IcsSession* io_session, int i_type,
                                                            int i_numberOfFingers, int i_option,
                                                            int i_optionValue, int i_waitCount);
// Called per frame between the calls of slots 9 and 11, on the same session.
typedef int (*BDS_ICS_ProcessImageForPresenceDetectionFunction)(
    BDS_IcsSession* io_session, BDS_Image* io_frame, int i_factor, BDS_Image* o_output,
    BDS_PresenceDetectionResult* o_result);
typedef int (*BDS_ICS_ClosePresenceDetectionProcessFunction)(
    BDS_IcsSession* io_session, BDS_Image* io_image, BDS_PresenceDetectionResult* io_result);
// Takes no session, so it can be called without an open one; the image is read only.
typedef int (*BDS_ICS_AnalyseImageForExploitationFunction)(int i_analysisType,
                                                           const BDS_Image* i_image, int i_unused,
                                                           BDS_Buffer* o_result);
// The count comes back through o_count, apart from the int that the function returns.
typedef int (*BDS_ICS_GetNbFingerDetectedFunction)(BDS_IcsSession* io_session, int* o_count);
// Works on bare pixel pointers without a session. No buffer sizes are passed, so the caller must
// provide memory that fits the width and height.
typedef int (*BDS_ICS_ProcessBitmapFunction)(const unsigned char* i_source, int i_width,
                                             int i_height, unsigned char* o_destination);
#ifdef __cplusplus
}
#endif
