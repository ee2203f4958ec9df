// Halcore's exported BDS_ interface, all of it reached from here. Each service block below
// belongs to one SDK module; the image-file services, the texts of the result codes and the
// getInterface contract have headers of their own.
#pragma once

#include <stdbool.h>  // C callers: bool

#include "BDS_Device.h"
#include "BDS_Export.h"
#include "BDS_Image.h"
#include "BDS_ImageFile.h"
#include "BDS_Information.h"
#include "BDS_Interface.h"
#include "BDS_ReturnCodes.h"

// ---- device table, modes and plug-in binding -------------------------------------------------
// Device mode 0 to 3 (taken as one byte); selects the raw area the scanner streams.
BDS_API int BDS_SetDeviceMode(int i_handle, int i_deviceMode);
// Manufacturing service: i_which 1 sets the uniformity output type (*i_value 0 to 2).
BDS_API int BDS_SetMiscParameters(int i_handle, const unsigned char* i_value, int i_which);
// Halcore's own table: type 0, version 12, 47 slots.
BDS_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count);
// Crops a single finger from a full image through Orisca.
BDS_API int BDS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                              unsigned char* o_destination);

// ---- opening and closing -------------------------------------------------------------------
BDS_API int BDS_QuantityOfBiometricDevices(int* o_count);
BDS_API int BDS_OpenBiometricDevice(int i_deviceIndex, int* o_handle, void* i_userContext);
BDS_API int BDS_CloseBiometricDevice(int i_handle);
BDS_API int BDS_CloseUnpluggedDevice(int i_handle);
BDS_API int BDS_OpenAdministrationDevice(int i_deviceIndex, int* o_handle);
BDS_API int BDS_CloseAdministrationDevice(int i_handle);
// Open with the image stream stopped; BDS_StartAcq and BDS_StopAcq run and stop it.
BDS_API int BDS_OpenDeviceStandBy(int i_deviceIndex, int* o_handle, void* i_userContext);
BDS_API int BDS_CloseDeviceStandBy(int i_handle);
BDS_API int BDS_StartAcq(int i_handle);
BDS_API int BDS_StopAcq(int i_handle);

// ---- device services -----------------------------------------------------------------------
typedef struct BDS_AutotestSettings {
  int m_testDurationMs;
  int m_pauseMs;  // after each image, in the autotest's live callback
  int m_liveSamplingMode;
} BDS_AutotestSettings;

typedef struct BDS_AutotestReport {
  int m_imagesReceived;
  int m_imagesLost;  // sum of the gaps in the image numbers
  int m_gaps;
} BDS_AutotestReport;

// i_ledState: lighting in bits 0-1 (0 off, 1 or 2 lit), colour in bits 2-3 (0 to 2).
BDS_API int BDS_SetLedState(int i_handle, unsigned int i_ledIndex, unsigned int i_ledState);
BDS_API int BDS_SetBuzzer(int i_handle, unsigned short i_frequencyHz, unsigned short i_durationMs);
BDS_API int BDS_Autotest(int i_deviceIndex, const BDS_AutotestSettings* i_settings,
                         BDS_AutotestReport* o_report);
// Reserved services. o_answer holds 64 bytes; the answer's status byte is returned.
BDS_API int BDS_ExchangeTransparentCommand(int i_handle, const unsigned char* i_request,
                                           unsigned char* o_answer);
BDS_API int BDS_DeviceReadContainer(int i_handle, int i_container, int i_length,
                                    unsigned char* o_data);
BDS_API int BDS_DeviceWriteContainer(int i_handle, int i_container, int i_length,
                                     const unsigned char* i_data);

// ---- plug events and broken devices --------------------------------------------------------
// Cablet's plugged status of the device, unchanged: 2 means unplugged.
BDS_API int BDS_IsDeviceConnected(int i_deviceIndex);

// ---- device information --------------------------------------------------------------------
typedef struct BDS_StaticInformations {
  uint32_t m_words[10];
} BDS_StaticInformations;

typedef struct BDS_DeviceInformations {
  unsigned char m_deviceInformation[4];  // bytes 0, 1, 2 and 8 of container 0
  uint32_t m_totalTime;
  uint32_t m_eventCount;
} BDS_DeviceInformations;

// Words 0-1: area 1's output size divided by the direct sampling mode; 2-3: undivided;
// 4-5: not written; 6-7: area 3's output size.
typedef struct BDS_ImageSizeInformations {
  uint32_t m_words[8];
} BDS_ImageSizeInformations;

BDS_API int BDS_GetBiometricDeviceDescriptor(int i_deviceIndex,
                                             BDS_BiometricDeviceDescriptor* o_descriptor);
BDS_API int BDS_GetStaticInformations(BDS_StaticInformations* o_informations);
BDS_API int BDS_GetDeviceInformations(int i_handle, BDS_DeviceInformations* o_informations);
BDS_API int BDS_GetImageSizeInformations(int i_handle, BDS_ImageSizeInformations* o_sizes);

// ---- statistics and event log --------------------------------------------------------------
#define BDS_EVENT_RECORD_WORDS 68
// Also the record of the event log file: 68 little-endian words.
typedef struct BDS_EventRecord {
  uint32_t m_words[BDS_EVENT_RECORD_WORDS];
} BDS_EventRecord;

// Reserved services. Handle -1: a record about no device.
BDS_API int BDS_GetCurrentStatistics(int i_handle, BDS_EventRecord* o_record);
BDS_API int BDS_DefineLogParameters(const char* i_path, int i_eventMask);

// ---- acquisition parameters ----------------------------------------------------------------
typedef struct BDS_ProcessParameters {
  int m_backgroundCancellation;  // 1 off, 2 on
  int m_flareCancellation;       // 1 off, 2 on
  int m_acquisitionAreaType;     // 1 slap, 2 rolled finger, 3 signature
} BDS_ProcessParameters;

// Sampling modes are decimation factors 1 to 16.
BDS_API int BDS_SetParametersForLiveMode(int i_handle, int i_samplingMode);
BDS_API int BDS_SetParametersForDirectMode(int i_handle, int i_samplingMode);
// Detection type 0 to 7 (Orisca accepts 1 to 7), fingers 1 to 4.
BDS_API int BDS_SetParametersForDetectionMode(int i_handle, int i_detectionMode,
                                              int i_numberOfFingers);
// Direction 0 to 2, slippage 0 to 100.
BDS_API int BDS_SetParametersForRolledFingerMode(int i_handle, int i_acquisitionDirection,
                                                 int i_slippage);
BDS_API int BDS_SetParametersForSignatureMode(int i_handle);
BDS_API int BDS_SetProcessParameters(int i_handle, const BDS_ProcessParameters* i_parameters);

// ---- image getters and callbacks -----------------------------------------------------------
// A delivered image's pixels are the caller's, released with BDS_FreeMemoryOfImage.
BDS_API int BDS_GetDirectImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image);
// Reserved service: a direct image through the row-gain filter.
BDS_API int BDS_GetDirectFilteredImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image);
// i_timeoutMs 0 or below: no limit.
BDS_API int BDS_GetDetectedImage(int i_handle, int i_timeoutMs, BDS_Image* o_image,
                                 BDS_PresenceDetectionResult* o_result, int* o_nbFingersDetected);
BDS_API int BDS_GetRolledFingerImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image,
                                     int* o_info);
BDS_API int BDS_GetSignature(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image,
                             int* o_info);
BDS_API int BDS_FreeMemoryOfImage(BDS_Image* io_image);
BDS_API bool BDS_IsFingerFilteringActivated(int i_handle);
// A null callback installs the default one.
BDS_API int BDS_DefineLiveProcess(int i_handle, BDS_LiveProcessCallback i_callback);
BDS_API int BDS_DefineDeviceUnpluggedProcess(int i_handle, BDS_DeviceEventCallback i_callback);
BDS_API int BDS_DefineDeviceNotificationProcess(int i_handle,
                                                BDS_DeviceEventCallback i_removalCallback,
                                                BDS_DeviceEventCallback i_arrivalCallback);

// ---- calibration for exploitation ---------------------------------------------------------
// Recomputes the flat field from live frames of the empty glass (also run by every open of a
// manufactured scanner); RC_DIRTY_DEVICE when something lies on the glass.
BDS_API int BDS_CalibrateDeviceForExploitation(int i_handle);

// ---- manufacturing services ----------------------------------------------------------------
// Reserved services: without Forgeon bound each answers ERROR_UNAVAILABLE_SERVICE.
// Orisca's analysis of an image; the result block is the caller's (release it with free).
BDS_API int BDS_AnalyseImage(int i_analysisType, const BDS_Image* i_image, int i_value,
                             BDS_Buffer* o_result);
// Forgeon's measurement of a raw test-target image through a calibration computed from it;
// the result block stays Forgeon's and is rewritten by the next analysis.
BDS_API int BDS_AnalyseRawImage(int i_analysisType, const BDS_Image* i_raw, int i_outputWidth,
                                int i_outputHeight, int i_value, BDS_Buffer* o_result);
// io_calibrationParameters->m_data must hold 13500 bytes (the calibration block).
BDS_API int BDS_ComputeDeviceCalibrationParameters(const BDS_Image* i_raw, int i_outputWidth,
                                                   int i_outputHeight,
                                                   BDS_Buffer* io_calibrationParameters);
// Captures the calibration target raw (kept as "Calibration.slp" in the working directory),
// computes the block and the raw regions of acquisition areas 1 to 3 from their output
// rectangles (x, y, width, height). The image's pixels are the caller's.
BDS_API int BDS_CalibrateDeviceForManufacturing(int i_handle, int i_outputWidth, int i_outputHeight,
                                                const uint16_t* i_rectangle1,
                                                const uint16_t* i_rectangle2,
                                                const uint16_t* i_rectangle3,
                                                BDS_Buffer* io_calibrationParameters,
                                                BDS_Image* o_image, int16_t* o_region1,
                                                int16_t* o_region2, int16_t* o_region3);
// Keeps the black image as "Black.slp" and appends it, reduced, to the device's calibration
// block, which *o_calibrationParameters then shows (Halcore's memory, valid until the close).
BDS_API int BDS_LearnBlackImage(int i_handle, BDS_Buffer* o_calibrationParameters,
                                const BDS_Image* i_black);
