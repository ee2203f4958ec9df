// Halcore's own table: every service of the table, taken by address.
#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_SDKInformation.h"

// clang-format off
#define BDS_SDK_SLOTS(X)                                                                      \
  X(BDS_OpenBiometricDevice) X(BDS_CloseBiometricDevice) X(BDS_CloseUnpluggedDevice)        \
  X(BDS_GetBiometricDeviceDescriptor) X(BDS_SetParametersForLiveMode)                       \
  X(BDS_SetParametersForDirectMode) X(BDS_SetParametersForDetectionMode)                    \
  X(BDS_SetParametersForRolledFingerMode) X(BDS_SetProcessParameters) X(BDS_GetDirectImage) \
  X(BDS_GetDetectedImage) X(BDS_GetRolledFingerImage) X(BDS_FreeMemoryOfImage)              \
  X(BDS_DefineLiveProcess) X(BDS_CalibrateDeviceForExploitation) X(BDS_Autotest)            \
  X(BDS_SetLedState) X(BDS_VerifyImage) X(BDS_ReadFileImage) X(BDS_WriteFileImage)          \
  X(BDS_GetInformationDescription) X(BDS_GetStaticInformations)                             \
  X(BDS_GetDeviceInformations) X(BDS_GetImageSizeInformations) X(BDS_AnalyseImage)          \
  X(BDS_SetBuzzer) X(BDS_SetParametersForSignatureMode) X(BDS_GetSignature)                 \
  X(BDS_OpenAdministrationDevice) X(BDS_CloseAdministrationDevice)                          \
  X(BDS_QuantityOfBiometricDevices) X(BDS_DefineDeviceUnpluggedProcess)                     \
  X(BDS_ExchangeTransparentCommand) X(BDS_DeviceReadContainer) X(BDS_DeviceWriteContainer)  \
  X(BDS_CalibrateDeviceForManufacturing)
// These services take slots 40 to 46: the 36 entries of BDS_SDK_SLOTS fill 0 to 35 and the four
// nulls follow. A slot is only a position, so a service inserted or removed in either list shifts
// all those after it.
#define BDS_SDK_SLOTS_AFTER_GAP(X)                                                            \
  X(BDS_GetCurrentStatistics) X(BDS_DefineLogParameters) X(BDS_AnalyseRawImage)             \
  X(BDS_ComputeDeviceCalibrationParameters) X(BDS_LearnBlackImage) X(BDS_SetDeviceMode)     \
  X(BDS_SetMiscParameters)

// clang-format on
namespace {
// The comma is part of the entry, so the expanded lists run straight into the nullptr or the
// sentinel that follows them in the table.
#define BDS_ENTRY(name) reinterpret_cast<void*>(&name),
// Counts the empty slots too: 36 + 4 + 7 = 47. The two sentinels behind them, at 47 and 48, are
// left out. With too few entries the table still compiles, its tail filled with nulls.
const int g_i_sdkSlots = 47;
const int g_i_sdkVersion = 12;
// Slots 36 to 39 hold no service.
void* g_p_sdkInterfaceTable[g_i_sdkSlots + 2] = {BDS_SDK_SLOTS(BDS_ENTRY) nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 BDS_SDK_SLOTS_AFTER_GAP(BDS_ENTRY)
                                                     BDS_TABLE_SENTINEL,
                                                 BDS_TABLE_SENTINEL};
}  // namespace

// Each output is optional: a null pointer skips that value. The caller receives the table itself
// and not a copy, so it stays valid as long as the library is loaded.
BDS_EXTERN_C __attribute__((visibility("default"))) int getInterface(int* o_type, int* o_version,
                                                                     void*** o_table,
                                                                     int* o_count) {
  if (o_type) *o_type = DLL_TYPE_SDK;
  if (o_version) *o_version = g_i_sdkVersion;
  if (o_table) *o_table = g_p_sdkInterfaceTable;
  if (o_count) *o_count = g_i_sdkSlots;
  // Set on every call, even when the caller passed no pointer for the table.
  g_i_reservedServices = 1;
  BDS_NoteInterfaceTaken();
  return 0;
}
