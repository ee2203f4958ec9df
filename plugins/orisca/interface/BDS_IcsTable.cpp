/*
 * Publishes the plugin's functions as an array of untyped pointers, which getInterface hands out
 * with a type, a version and a slot count, and builds a text with the versions of six inner
 * libraries. A caller picks a function by its position and must cast it back to the matching
 * signature before calling it.
 */
#include <stdio.h>

#include "BDS_IcsEntryPoints.h"
#include "BDS_Interface.h"
#include "BlackImageExpand.h"
#include "CrossDetection.h"
#include "DTPR.h"
#include "Deconvolution.h"
#include "GeometryLib.h"
#include "GlobalUniformity.h"

namespace {
const int g_i_slots = 15;

// The position is the contract: BDS_ICS_Open27 is slot 0 and BDS_ICS_ProcessBitmap slot 14. One
// initializer too few would leave a null last slot, one too many would not compile.
void* g_p_icsInterfaceTable[g_i_slots] = {
    reinterpret_cast<void*>(&BDS_ICS_Open27),
    reinterpret_cast<void*>(&BDS_ICS_Close27),
    reinterpret_cast<void*>(&BDS_ICS_OpenMode),
    reinterpret_cast<void*>(&BDS_ICS_CloseMode),
    reinterpret_cast<void*>(&BDS_ICS_ComputeSessionCalibrationParameters),
    reinterpret_cast<void*>(&BDS_ICS_CleanSensor),
    reinterpret_cast<void*>(&BDS_ICS_NormalizeImage),
    reinterpret_cast<void*>(&BDS_ICS_CancelBackground),
    reinterpret_cast<void*>(&BDS_ICS_CancelFlare),
    reinterpret_cast<void*>(&BDS_ICS_OpenPresenceDetectionProcess),
    reinterpret_cast<void*>(&BDS_ICS_ProcessImageForPresenceDetection),
    reinterpret_cast<void*>(&BDS_ICS_ClosePresenceDetectionProcess),
    reinterpret_cast<void*>(&BDS_ICS_AnalyseImageForExploitation),
    reinterpret_cast<void*>(&BDS_ICS_GetNbFingerDetected),
    reinterpret_cast<void*>(&BDS_ICS_ProcessBitmap)};

char g_s_versionText[1024];
}  // namespace

// All four pointers must be valid. The caller receives the table itself, not a copy.
ICS_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count) {
  *o_type = DLL_TYPE_ICS;
  *o_version = ICS_INTERFACE_VERSION;
  *o_table = g_p_icsInterfaceTable;
  *o_count = g_i_slots;
  return 0;
}

ICS_API const char* BDS_ICS_GetVersionString(void) {
  // The text is rebuilt in the same static buffer on each call, cut at 1023 characters if longer;
  // the caller must not free it.
  snprintf(g_s_versionText, sizeof(g_s_versionText), "DLL Orisca v2.5 - [%s, %s, %s, %s, %s, %s]",
           GeometryLib_GetVersion(), DTPR_GetVersion(), BlackImage_GetVersion(),
           CrossDetection_GetVersion(), Deconvolution_GetVersion(), GlobalUniformity_GetVersion());
  return g_s_versionText;
}
