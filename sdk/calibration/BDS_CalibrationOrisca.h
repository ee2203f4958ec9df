// Orisca's two calibration slots as the calibration callback calls them; each binds Orisca
// first and, without its table or the slot, gives the binding's failure code.
#pragma once

#include "BDS_Ics.h"

int BDS_CalibrationComputeSession(BDS_IcsSession* io_session, BDS_Image* i_white,
                                  BDS_Image* i_black, BDS_Buffer* i_calibrationParameters,
                                  int i_outputType);
int BDS_CalibrationCleanSensor(BDS_IcsSession* io_session, BDS_Image* i_live,
                               BDS_Image* i_reference, int i_outputType);
