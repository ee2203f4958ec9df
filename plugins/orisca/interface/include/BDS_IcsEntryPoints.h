// Orisca's exported entry points (the 15 slots of its table and the version text).
#pragma once

#include <stdint.h>

#include "BDS_Device.h"
#include "BDS_IcsSession.h"
#include "BDS_Image.h"

// C linkage keeps the names unmangled, so they can be looked up by name; default visibility
// exports them even in a build that hides its symbols.
#define ICS_API extern "C" __attribute__((visibility("default")))

// Overwrites the record's data pointer without looking at it, so an open session must be closed
// before its record is opened again.
ICS_API int BDS_ICS_Open27(BDS_IcsSession* io_session);
// Clears the data pointer, so a second close of the same record returns the geometry argument code
// instead of freeing twice.
ICS_API int BDS_ICS_Close27(BDS_IcsSession* io_session);
ICS_API int BDS_ICS_OpenMode(BDS_IcsSession* io_session, const BDS_Buffer* i_calibrationParameters,
                             const uint16_t* i_rawArea, const uint16_t* i_outputArea);
ICS_API int BDS_ICS_CloseMode(BDS_IcsSession* io_session);
// A null i_black selects record 2 of the calibration block as the black image.
ICS_API int BDS_ICS_ComputeSessionCalibrationParameters(BDS_IcsSession* io_session,
                                                        BDS_Image* i_white, BDS_Image* i_black,
                                                        int i_unused,
                                                        BDS_Buffer* i_calibrationParameters,
                                                        int i_outputType);
// Refused while a detection is open on the session. A null i_reference makes it use the stored
// black image.
ICS_API int BDS_ICS_CleanSensor(BDS_IcsSession* io_session, BDS_Image* i_live,
                                BDS_Image* i_reference, int i_unused1, int i_unused2,
                                int i_outputType);
ICS_API int BDS_ICS_NormalizeImage(BDS_IcsSession* io_session, BDS_Image* io_raw, int i_factor,
                                   BDS_Image* o_output);
ICS_API int BDS_ICS_CancelBackground(BDS_IcsSession* io_session);
ICS_API int BDS_ICS_CancelFlare(BDS_IcsSession* io_session);
// Only the low byte of i_option is passed on: 0x101 acts as 1.
ICS_API int BDS_ICS_OpenPresenceDetectionProcess(BDS_IcsSession* io_session, int i_type,
                                                 int i_numberOfFingers, int i_option,
                                                 int i_optionValue, int i_waitCount);
// On entry the size in o_output tells what its buffer holds; on success it becomes the reduced
// frame's size. On failure o_output and o_result are left as they were, but io_frame may already
// be corrected in place.
ICS_API int BDS_ICS_ProcessImageForPresenceDetection(BDS_IcsSession* io_session,
                                                     BDS_Image* io_frame, int i_factor,
                                                     BDS_Image* o_output,
                                                     BDS_PresenceDetectionResult* o_result);
// io_image takes the size of the output area and keeps its own buffer, which must be large enough.
// Sharpening runs only when everything before it succeeded.
ICS_API int BDS_ICS_ClosePresenceDetectionProcess(BDS_IcsSession* io_session, BDS_Image* io_image,
                                                  BDS_PresenceDetectionResult* io_result);
ICS_API int BDS_ICS_AnalyseImageForExploitation(int i_analysisType, const BDS_Image* i_image,
                                                int i_unused, BDS_Buffer* o_result);
ICS_API int BDS_ICS_GetNbFingerDetected(BDS_IcsSession* io_session, int* o_count);
ICS_API int BDS_ICS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                                  unsigned char* o_destination);
ICS_API const char* BDS_ICS_GetVersionString(void);
ICS_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count);
