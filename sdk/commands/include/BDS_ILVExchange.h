// The one exchange of every builder: sends a frame through Cablet into a 64-byte answer.
#pragma once

#include "BDS_SDKCommands.h"

#define ILV_STATUS_OFFSET 2
#define ILV_VALUES_OFFSET 3

// o_answer is zeroed and its status preset to i_presetStatus before the exchange; returns
// Cablet's result.
int BDS_ILV_Exchange(int i_device, const unsigned char* i_frame, unsigned char* o_answer,
                     unsigned char i_presetStatus);
