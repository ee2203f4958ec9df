// What the modules below Halcore's core call in the layers above them. The core fills the table
// when the library loads (before any open); until then every hook fails, or does nothing where
// it has no result, so that a module never calls up the module graph by name.
#pragma once

#include "BDS_DeviceSession.h"

struct BDS_DeviceHooks {
  // closebroken: every session's stream-failure callback.
  BDS_BrokenDeviceCallback m_closeBrokenDevice;
  // extraction: the live callback of a device nobody gave one.
  BDS_LiveProcessCallback m_defaultLiveCallback;
  // commands: the ILV SelectMode of a device-mode change.
  int (*m_selectMode)(int i_device, int i_mode);
  // statistics: the event records of a raw-data chunk and of an extraction pass.
  void (*m_recordRawDataChunk)(int i_handle);
  void (*m_recordExtractionPass)(int i_handle);
  // core: the open and closes that the autotest and the broken-device close run.
  int (*m_openDevice)(int i_deviceIndex, int* o_handle, void* i_userContext);
  int (*m_closeDevice)(int i_handle);
  int (*m_closeUnpluggedDevice)(int i_handle);
  int (*m_closeAdministrationDevice)(int i_handle);
};

// Installs the hooks (a copy; every one of them non-null). Called once, by the core at load.
void BDS_RegisterDeviceHooks(const BDS_DeviceHooks& i_hooks);
// The installed hooks; never null.
const BDS_DeviceHooks& BDS_GetDeviceHooks(void);
