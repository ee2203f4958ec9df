// The extraction thread of an open device and its per-mode frame processing.
#pragma once

#include <atomic>

#include "BDS_Device.h"
#include "BDS_Image.h"
#include "tessel_hold.h"

struct BDS_ProcessData;

// 1 from the production of a direct image until a direct getter clears it; direct frames
// are ignored meanwhile.
extern std::atomic<int> g_i_directImageReady;

// Thread body; the argument is the device's BDS_ProcessData.
void* BDS_ExtractionThread(void* i_processData);
// Processes one frame by acquisition mode under "DeviceMutex", taken by io_deviceHold. The
// processing releases the hold around the live callback and may take it again: the caller
// asks io_deviceHold.taken() after. 0.
int BDS_callbackProcess(BDS_Image* io_frame, int i_handle, tessel::Hold& io_deviceHold);
// Live callback installed when the application defines none.
int BDS_callbackDefault(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                        unsigned char* io_liveAction, void* i_userContext);
// Evens out row brightness of a direct frame (in place when both records are the same).
// 0, or -1 when the working buffers cannot be allocated.
int BDS_RowGainFilter(const BDS_Image* i_source, BDS_Image* o_destination);
