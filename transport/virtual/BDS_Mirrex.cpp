// Mirrex: the virtual transport. Every entry point prints its name and succeeds without
// reading its arguments or writing through them.
#include <cstdio>

#include "BDS_Cablet.h"
#include "BDS_Interface.h"

namespace {
// Stands in for a real transport by printing one line per call and returning 0. A host calls
// getInterface once, then reaches the other functions by their position in the table it received.
// No session state is kept, so calls may come in any order. Output is flushed at once, so each
// line is out before the call returns.
void announce(const char* i_name) {
  std::printf("%s Virtual\n", i_name);
  std::fflush(stdout);
}
}  // namespace

extern "C" {

CABLET_API int BDS_EnumerateBiometricDevices(int*, BDS_BiometricDeviceDescriptor*) {
  announce("BDS_EnumerateBiometricDevices");
  return 0;
}

CABLET_API int BDS_OpenBiometricDeviceSession(int, int, BDS_DeviceSession*) {
  announce("BDS_OpenBiometricDeviceSession");
  return 0;
}

CABLET_API int BDS_CloseBiometricDeviceSession(int) {
  announce("BDS_CloseBiometricDeviceSession");
  return 0;
}

CABLET_API int BDS_OpenAdministrationDeviceSession(int) {
  announce("BDS_OpenAdministrationDeviceSession");
  return 0;
}

CABLET_API int BDS_CloseAdministrationDeviceSession(int) {
  announce("BDS_CloseAdministrationDeviceSession");
  return 0;
}

// The answer buffer keeps whatever the caller put there, so a caller that presets a failing status
// still reads that status after this success.
CABLET_API int BDS_ExchangeCommandWithBiometricDevice(int, const unsigned char*, unsigned char*) {
  announce("BDS_ExchangeCommandWithBiometricDevice");
  return 0;
}

}  // extern "C"

namespace {
// Callers index this table by number, so the order is part of the interface: slot 5 must stay the
// exchange. The count given out by getInterface has to match it.
void* g_p_comInterfaceTable[] = {
    reinterpret_cast<void*>(&BDS_EnumerateBiometricDevices),
    reinterpret_cast<void*>(&BDS_OpenBiometricDeviceSession),
    reinterpret_cast<void*>(&BDS_CloseBiometricDeviceSession),
    reinterpret_cast<void*>(&BDS_OpenAdministrationDeviceSession),
    reinterpret_cast<void*>(&BDS_CloseAdministrationDeviceSession),
    reinterpret_cast<void*>(&BDS_ExchangeCommandWithBiometricDevice),
};
}  // namespace

// Writes through all four pointers, so each must be valid. The table is static: repeated calls
// give the same address, and the caller must not free it.
extern "C" CABLET_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count) {
  std::printf("Virtual Communication Dll version %i\n", 2);
  std::fflush(stdout);
  *o_type = DLL_TYPE_COM;
  *o_version = 2;
  *o_table = g_p_comInterfaceTable;
  *o_count = 6;
  return 0;
}
