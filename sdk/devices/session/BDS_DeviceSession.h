// Halcore's per-device session record, shared with Cablet (C++ only: fields written by one
// thread and read by another are atomic).
#pragma once

#include <atomic>

#include "BDS_Device.h"
#include "tessel.h"

struct BDS_DeviceSession;
struct BDS_ProcessData;

typedef int (*BDS_RawDataCallback)(BDS_DeviceSession* i_session, const unsigned char* i_data,
                                   int i_length);
typedef int (*BDS_BrokenDeviceCallback)(int i_handle);

// Cablet reads m_deviceIndex, m_handle, m_rawDataCallback, m_purgeReceptionEvent and
// m_brokenDeviceCallback, and writes only m_pendingError.
struct BDS_DeviceSession {
  BDS_BiometricDeviceDescriptor m_descriptor;
  int m_deviceIndex;
  int m_handle;
  std::atomic<int> m_state;
  std::atomic<int> m_pendingError;
  std::atomic<BDS_RawDataCallback> m_rawDataCallback;
  HANDLE m_purgeReceptionEvent;
  HANDLE m_startExtractionEvent;
  HANDLE m_stopExtractionEvent;
  HANDLE m_endExtractionEvent;
  std::atomic<BDS_LiveProcessCallback> m_liveCallback;
  std::atomic<BDS_BrokenDeviceCallback> m_brokenDeviceCallback;
  std::atomic<BDS_DeviceEventCallback> m_unpluggedCallback;
  std::atomic<BDS_DeviceEventCallback> m_removalCallback;
  std::atomic<BDS_DeviceEventCallback> m_arrivalCallback;
  BDS_ProcessData* m_processData;
};
