#include "BDS_Cablet.h"
#include "BDS_Halcore.h"

BDS_API int BDS_IsDeviceConnected(int i_deviceIndex) { return BDS_GetPluggedStatus(i_deviceIndex); }
