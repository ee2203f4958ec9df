// The device table: sessions and process data of the 8 devices, the enumeration that fills
// them, their set-up and release, the mode setters and the pending-error rule.
#pragma once

#include <atomic>
#include <pthread.h>
#include <stddef.h>

#include "BDS_DeviceSession.h"
#include "BDS_Ics.h"
#include "BDS_ProcessData.h"

extern BDS_DeviceSession g_s_deviceSessions[BDS_MAX_DEVICES];
extern BDS_ProcessData g_s_processData[BDS_MAX_DEVICES];
extern BDS_IcsSession g_s_icsSessions[BDS_MAX_DEVICES];
extern HANDLE* g_p_eventArrays[BDS_MAX_DEVICES];

extern std::atomic<int> g_i_maxDevices;
extern std::atomic<int> g_i_statusEnumerate;
extern std::atomic<unsigned char> g_b_enumerationRunning;
extern std::atomic<unsigned char> g_b_calibrationDuringOpen;
extern std::atomic<int> g_i_status;

// Enumerates through Cablet and creates the four per-device events of every device found.
int BDS_ProcessNewEnumeration(void);
// Closes the per-device events and event arrays of the enumerated devices.
void CloseEnumerationEvents(void);

int BDS_InitializeProcessData(int i_handle);
int BDS_FreeProcessData(int i_handle);

// RC_INVALID_DEVICE_HANDLE unless the handle is enumerated and its device in i_state.
int BDS_CheckDeviceState(int i_handle, int i_state);
// The pending-error rule: 0 lets the caller go on; 0xE008 stays, any other error is cleared.
int BDS_TakePendingError(BDS_DeviceSession* io_session);

// Selects the device mode without checking the handle (the open calls it before the device
// counts as open). RC_INVALID_DEVICE_MODE above 3.
int BDS_SelectDeviceMode(int i_handle, int i_deviceMode);
int BDS_SetAcquisitionMode(int i_handle, int i_mode);

typedef void* (*BDS_ThreadRoutine)(void* i_argument);
// Starts i_routine on a new thread; o_thread null detaches it. 0, or -1 when it cannot start.
int BDS_CreateThread(BDS_ThreadRoutine i_routine, size_t i_stackSize, void* i_argument,
                     pthread_t* o_thread);
