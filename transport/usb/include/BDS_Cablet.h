// Cablet: the USB transport's exported interface (Halcore links it at load time).
#pragma once

#include "BDS_Device.h"

#if defined(CABLET_BUILD)
#define CABLET_API __attribute__((visibility("default")))
#else
#define CABLET_API
#endif

#ifdef __cplusplus
struct BDS_DeviceSession;
extern "C" {
#else
typedef struct BDS_DeviceSession BDS_DeviceSession;
#endif

// Plug-event callback: 0x8000 arrival, 0x8004 removal.
typedef int (*DeviceNotificationCallback)(int i_event);

CABLET_API int BDS_EnumerateBiometricDevices(int* o_count,
                                             BDS_BiometricDeviceDescriptor* o_descriptors);
CABLET_API int BDS_OpenBiometricDeviceSession(int i_deviceIndex, int i_handle,
                                              struct BDS_DeviceSession* i_session);
CABLET_API int BDS_OpenAdministrationDeviceSession(int i_deviceIndex);
CABLET_API int BDS_OpenFollowingStart(int i_deviceIndex);
CABLET_API int BDS_CloseBiometricDeviceSession(int i_deviceIndex);
CABLET_API int BDS_CloseAdministrationDeviceSession(int i_deviceIndex);
// i_command is one ILV frame; o_answer holds 64 bytes.
CABLET_API int BDS_ExchangeCommandWithBiometricDevice(int i_deviceIndex,
                                                      const unsigned char* i_command,
                                                      unsigned char* o_answer);
CABLET_API int BDS_Start_Acquisiton(struct BDS_DeviceSession* i_session);
CABLET_API int BDS_Stop_Acquisition(int i_deviceIndex);
CABLET_API int BDS_GetPluggedStatus(int i_deviceIndex);
CABLET_API int BDS_GetCabletStatus(void);
CABLET_API int StartDeviceNotification(DeviceNotificationCallback i_callback);
CABLET_API int StopDeviceNotification(void);

#ifdef __cplusplus
}
#endif
