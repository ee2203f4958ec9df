// The two raw-data callbacks a session carries: the do-nothing one while an open sets up the
// parser, and the receiver that feeds the device's parser.
#pragma once

#include "BDS_DeviceSession.h"

int BDS_callbackIgnoreRawData(BDS_DeviceSession* i_session, const unsigned char* i_data,
                              int i_length);
int BDS_callbackReceiveRawData(BDS_DeviceSession* i_session, const unsigned char* i_data,
                               int i_length);
