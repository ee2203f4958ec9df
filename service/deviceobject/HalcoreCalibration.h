// Halcore's exploitation calibration, which its public header does not declare yet.
#pragma once

#include "BDS_Export.h"

BDS_API int BDS_CalibrateDeviceForExploitation(int i_handle);
