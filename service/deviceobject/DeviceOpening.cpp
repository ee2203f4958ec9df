// The opening thread: opens an arrived scanner, reads its serial number and makes it ready for
// captures (live callback, live sampling).
#include "DeviceConnection.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"

#include <cstring>

void* DeviceConnection::startingProcess_win(void* i_connection) {
  // The argument is the connection that open() passed as this; it must outlive the thread.
  static_cast<DeviceConnection*>(i_connection)->startingProcess();
  return nullptr;
}

void DeviceConnection::startingProcess() {
  int l_handle = m_sdkHandle;
  int l_result = BDS_OpenDeviceStandBy(0, &l_handle, m_owner);
  bool l_connected = m_device_listener->isDeviceConnected(true);
  // This result with a scanner still connected means that it went away and came back during the
  // opening, so the stale handle is closed and the opening tried again. The loop ends on any other
  // result, or when the strict test no longer finds a scanner.
  while (l_connected && l_result == RC_DEVICE_WAS_UNPLUGGED) {
    DO_LOG(1, "DRVK unplugged and re-plugged during opening : re-launch the device opening. \n");
    BDS_CloseDeviceStandBy(l_handle);
    Sleep(10);
    l_result = BDS_OpenDeviceStandBy(0, &l_handle, m_owner);
    l_connected = m_device_listener->isDeviceConnected(true);
  }
  m_sdkHandle = l_handle;
  // Back to DEVICE_STATE_NONE until the descriptor has been read, so that an opening which fails
  // before then lets a later open() try again.
  m_deviceState = DEVICE_STATE_NONE;
  setSerialNumber(std::string());
  if (l_connected) {
    DO_LOG(1, "DRVK connected after the device opening. \n");
    if (l_result == 0) {
      BDS_BiometricDeviceDescriptor l_descriptor;
      memset(&l_descriptor, 0, sizeof(l_descriptor));
      l_result = BDS_GetBiometricDeviceDescriptor(0, &l_descriptor);
      if (l_result == 0) {
        // The text may come without its terminator: never read past the field.
        const std::string l_serial(
            l_descriptor.m_serialNumber,
            strnlen(l_descriptor.m_serialNumber, sizeof(l_descriptor.m_serialNumber)));
        setSerialNumber(l_serial);
        DO_LOG(1, "Serial number of the connected device : %s \n", l_serial.c_str());
        m_deviceState = DEVICE_STATE_OPENED;
      } else {
        DO_LOG(1, "=== ERROR BDS_GetBiometricDeviceDescriptor, ret = %d \n", l_result);
        // Left open, the scanner would refuse every later opening until it is unplugged.
        BDS_CloseDeviceStandBy(m_sdkHandle);
        m_sdkHandle = -1;
      }
    }
    // By now l_result may come from the opening or from the descriptor call; both are reported
    // here.
    if (l_result == RC_INVALID_DEVICE_TYPE) {
      DO_LOG(0, "The detected device is not supported !! \n");
    } else if (l_result != 0) {
      DO_LOG(0, "Error when opening the device !!   Return = %d \n", l_result);
    }
  } else {
    DO_LOG(1, "DRVK disconnected during the device opening. \n");
    // A scanner that has gone is closed with the unplugged call, not the stand-by one.
    BDS_CloseUnpluggedDevice(m_sdkHandle);
    m_sdkHandle = -1;
  }
  // DEVICE_STATE_OPENED says only that the serial number was read. The live callback and the
  // sampling mode must both be accepted before the state becomes DEVICE_STATE_INITIALISED and the
  // ready event goes out; if one fails, the state stays at opened and the handle is kept.
  if (m_deviceState == DEVICE_STATE_OPENED) {
    l_result = BDS_DefineLiveProcess(m_sdkHandle, DeviceObject::sdkCallback);
    if (l_result != 0) {
      DO_LOG(1, "=== ERROR BDS_DefineLiveProcess ret_sdk = %d  \n", l_result);
    } else {
      // 4 is the sampling mode of the 125ppi video format, and also what liveSamplingMode() gives
      // for an unknown format.
      l_result = BDS_SetParametersForLiveMode(m_sdkHandle, 4);
      if (l_result != 0) {
        DO_LOG(1, "=== ERROR BDS_SetParametersForLiveMode ret_sdk =  %d  \n", l_result);
      } else {
        DO_LOG(1, "DRVK is initialized. \n");
      }
    }
    if (l_result == 0) {
      m_deviceState = DEVICE_STATE_INITIALISED;
      m_events.send(DEVICE_EVENT_READY, nullptr);
    } else {
      DO_LOG(0, "Error when initializing the device !! \n");
    }
    m_fingerFiltering = BDS_IsFingerFilteringActivated(m_sdkHandle);
  }
  // Must stay the last step: once this is 0, waitStartingThread() returns and its caller may close
  // or reopen the connection.
  m_startingThread = 0;
}
