// The scanner's ILV command builders: one per command, each returning the answer's status
// byte (0 success) unless told otherwise.
#pragma once

#include <stdint.h>

#define ILV_ANSWER_SIZE 64
// Largest counts that fit the 64-byte frames.
#define ILV_READ_DATA_MAX 61
#define ILV_WRITE_DATA_MAX 58
// Containers move in pieces of this many bytes.
#define ILV_CONTAINER_PIECE 50
// Status written into answers that hold no preset of their own, so that a missing answer
// reads as a failure: such a builder returns it when the scanner did not answer in time.
#define ILV_STATUS_NO_ANSWER 0xFF
// Status of SelectMode while the stream runs.
#define ILV_STATUS_ACQUISITION_RUNNING 0xA1

#define CONTAINER_DEVICE_INFORMATION 0
#define CONTAINER_CALIBRATION_MANUFACTURING 3
#define CONTAINER_CALIBRATION_PARAMETERS 5

int BDS_ILV_SetLedState(int i_device, int i_ledIndex, int i_colour, int i_lighting);
int BDS_ILV_SetBuzzer(int i_device, unsigned short i_frequency, unsigned short i_duration);
int BDS_ILV_StartAcquisition(int i_device);
int BDS_ILV_StopAcquisition(int i_device);
int BDS_ILV_SelectMode(int i_device, int i_mode);
// Returns Cablet's code when the exchange itself failed; RC_INVALID_DEVICE_RESPONSE for a
// count beyond the frame.
int BDS_ILV_ReadData(int i_device, int i_container, unsigned short i_address, int i_count,
                     unsigned char* o_destination);
int BDS_ILV_WriteData(int i_device, int i_container, unsigned short i_address, int i_count,
                      const unsigned char* i_source);
int BDS_ILV_GetTotalTime(int i_device, unsigned int* o_totalTime);
int BDS_ILV_GetEventCount(int i_device, unsigned int* o_eventCount);
int BDS_ILV_Autotest(int i_device, unsigned short* o_report);
int BDS_ILV_ReadContainer(int i_device, int i_container, unsigned short i_length,
                          unsigned char* o_destination);
int BDS_ILV_WriteContainer(int i_device, int i_container, unsigned short i_length,
                           const unsigned char* i_source);
