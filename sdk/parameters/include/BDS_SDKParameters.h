// Acquisition parameters of an open scanner: the checks every capture service shares, the
// setters, and the optional processes run on each delivered image.
#pragma once

#include "BDS_Image.h"

struct BDS_ProcessData;

// Handle enumerated and device BD_OPEN, logged under i_function: RC_INVALID_DEVICE_HANDLE.
int BDS_CheckOpenCaptureDevice(int i_handle, const char* i_function);
// The device must be manufactured (marker 0xBA): RC_DEVICE_NOT_MANUFACTURED.
int BDS_CheckManufactured(int i_handle, const char* i_function);
// The setters' checks in their order: open device, pending error, manufactured.
int BDS_CheckParameterDevice(int i_handle, const char* i_function);

// Background and flare cancellation as the process data asks; sets the image's flag bits.
// 0, or the first cancellation's failure.
int BDS_OptionalProcesses(int i_handle, BDS_ProcessData* i_data, BDS_Image* io_image);

// Closes the device's Orisca mode and opens it again on acquisition area i_area (1 to 3); a
// device opened without an Orisca mode or session keeps none. 0, or the open's failure (the
// device then has no mode).
int BDS_ReopenOriscaMode(int i_handle, int i_area);
