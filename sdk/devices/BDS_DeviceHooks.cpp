#include "BDS_DeviceHooks.h"

#include "BDS_ReturnCodes.h"

namespace {
int BDS_NoBrokenDeviceClose(int) { return RC_INVALID_DEVICE_HANDLE; }
int BDS_NoLiveCallback(int, BDS_Image*, BDS_LiveProcessInfo*, unsigned char*, void*) { return 0; }
int BDS_NoSelectMode(int, int) { return RC_INVALID_DEVICE_HANDLE; }
void BDS_NoRecord(int) {}
int BDS_NoOpen(int, int*, void*) { return RC_INVALID_DEVICE_HANDLE; }
int BDS_NoClose(int) { return RC_INVALID_DEVICE_HANDLE; }

// Entries are matched to the struct by position. Several neighbours share a signature, so a
// swapped pair would still compile.
BDS_DeviceHooks g_s_hooks = {BDS_NoBrokenDeviceClose,
                             BDS_NoLiveCallback,
                             BDS_NoSelectMode,
                             BDS_NoRecord,
                             BDS_NoRecord,
                             BDS_NoOpen,
                             BDS_NoClose,
                             BDS_NoClose,
                             BDS_NoClose};
}  // namespace

// A plain struct copy without a lock, so it has to finish before other threads read the table.
void BDS_RegisterDeviceHooks(const BDS_DeviceHooks& i_hooks) { g_s_hooks = i_hooks; }

const BDS_DeviceHooks& BDS_GetDeviceHooks(void) { return g_s_hooks; }
