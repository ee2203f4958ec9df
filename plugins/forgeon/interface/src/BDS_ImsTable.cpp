/*
 * Publishes the plugin to its loader: getInterface hands out the type, the version and a fixed
 * table of untyped function pointers, which the caller casts back by slot number. The table and
 * the version text are static, so callers get pointers into the loaded library that are not theirs
 * to free.
 */
#include <stdio.h>

#include "BDS_ImsEntryPoints.h"
#include "BDS_Interface.h"
#include "BlackImageReduce.h"
#include "GeometryLib.h"
#include "IQSCompliance.h"

namespace {

// The position is the contract, since callers index by slot number; reordering would make them
// call through a wrong signature.
void* g_p_imsInterfaceTable[IMS_SLOT_COUNT] = {
    reinterpret_cast<void*>(&BDS_IMS_ComputeDeviceCalibrationParameters),
    reinterpret_cast<void*>(&BDS_IMS_GetROIFromCalibrationParameters),
    reinterpret_cast<void*>(&BDS_IMS_VerifyIQSCompliance),
    reinterpret_cast<void*>(&BDS_IMS_AnalyseImageForManufacturing),
    reinterpret_cast<void*>(&BDS_IMS_ComputeDeviceUniformityParameters)};

char g_s_versionText[1024];

}  // namespace

// Null outputs are skipped, so a caller can ask for just a part.
IMS_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count) {
  if (o_type) *o_type = DLL_TYPE_IMS;
  if (o_version) *o_version = IMS_INTERFACE_VERSION;
  if (o_table) *o_table = g_p_imsInterfaceTable;
  if (o_count) *o_count = IMS_SLOT_COUNT;
  return 0;
}

IMS_API int BDS_IMS_VerifyIQSCompliance(void) { return 0; }

IMS_API const char* BDS_IMS_GetVersionString(void) {
  snprintf(g_s_versionText, sizeof(g_s_versionText), "DLL Forgeon v2.5 - [%s, %s, %s]",
           GeometryLib_GetVersion(), IQS_GetVersion(), BlackImage_GetVersion());
  return g_s_versionText;
}
