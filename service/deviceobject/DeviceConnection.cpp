// Arrival and removal of the scanner and the opening thread that brings it into service.
#include "BDS_OSThread.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"

#include <cstring>

int TrelmCallbackDevicePlugged(int, void*) {
  DO_LOG(1, "=== TrelmCallbackDevicePlugged : device connected");
  DeviceObject* l_object = DeviceObject::getInstance();
  if (l_object != nullptr) {
    l_object->processConnectionEvent(0);
  }
  return 0;
}

int TrelmCallbackDeviceUnplugged(int, void*) {
  DO_LOG(1, "=== TrelmCallbackDeviceUnplugged : device disconnected");
  DeviceObject* l_object = DeviceObject::getInstance();
  if (l_object != nullptr) {
    l_object->processConnectionEvent(1);
  }
  return 0;
}

void DeviceObject::processConnectionEvent(int i_event) {
  if (i_event != 0 && i_event != 1) {
    DO_LOG(1, "Event not managed ...... \n");
    return;
  }
  WaitForSingleObject(m_cnxEventsMutex, INFINITE);
  if (i_event == 0) {
    arrival();
  } else {
    removal();
  }
  ReleaseMutex(m_cnxEventsMutex);
}

void DeviceObject::setSerialNumber(const std::string& i_serialNumber) {
  std::lock_guard<std::mutex> l_lock(m_serialMutex);
  m_serialNumber = i_serialNumber;
}

void DeviceObject::waitStartingThread() {
  if (m_startingThread == 0) {
    return;
  }
  DO_LOG(1, "Starting process is running ... : wait until it is finished.  \n");
  while (m_startingThread != 0) {
    Sleep(DO_POLL_MS);
  }
  DO_LOG(1, "Starting process is finished.  \n");
}

void DeviceObject::arrival() {
  DO_LOG(0, "DRVK detected. \n \n");
  waitStartingThread();
  if (m_deviceState != DEVICE_STATE_NONE) {
    return;
  }
  m_deviceState = DEVICE_STATE_OPENING;
  setSerialNumber(std::string());
  m_startingThread = 1;
  int l_error = BDS_OS_CreateThread(startingProcess_win, 0, this, nullptr);
  if (l_error != 0) {
    DO_LOG(0, "=== ERROR the device opening thread could not start, error = %d \n", l_error);
    m_deviceState = DEVICE_STATE_NONE;
    m_startingThread = 0;
  }
}

void DeviceObject::removal() {
  DO_LOG(0, "DRVK disconnected. \n \n");
  waitStartingThread();
  if (m_deviceState <= DEVICE_STATE_OPENING) {
    return;
  }
  m_deviceState = DEVICE_STATE_NONE;
  sendEvent(DEVICE_EVENT_GONE, nullptr);
  stopCaptureThread();
  waitCalibrationThread();
  setSerialNumber(std::string());
  int l_result = BDS_CloseUnpluggedDevice(m_sdkHandle);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_CloseUnpluggedDevice, ret = %d sdk handle = %d current state = %d \n",
           l_result, m_sdkHandle.load(), m_deviceState.load());
  }
  m_sdkHandle = -1;
  delete m_captureRequest.exchange(nullptr);
}

void* DeviceObject::startingProcess_win(void* i_object) {
  static_cast<DeviceObject*>(i_object)->startingProcess();
  return nullptr;
}

void DeviceObject::startingProcess() {
  int l_handle = m_sdkHandle;
  int l_result = BDS_OpenDeviceStandBy(0, &l_handle, this);
  bool l_connected = m_device_listener->isDeviceConnected(true);
  while (l_connected && l_result == RC_DEVICE_WAS_UNPLUGGED) {
    DO_LOG(1, "DRVK unplugged and re-plugged during opening : re-launch the device opening. \n");
    BDS_CloseDeviceStandBy(l_handle);
    Sleep(10);
    l_result = BDS_OpenDeviceStandBy(0, &l_handle, this);
    l_connected = m_device_listener->isDeviceConnected(true);
  }
  m_sdkHandle = l_handle;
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
    if (l_result == RC_INVALID_DEVICE_TYPE) {
      DO_LOG(0, "The detected device is not supported !! \n");
    } else if (l_result != 0) {
      DO_LOG(0, "Error when opening the device !!   Return = %d \n", l_result);
    }
  } else {
    DO_LOG(1, "DRVK disconnected during the device opening. \n");
    BDS_CloseUnpluggedDevice(m_sdkHandle);
    m_sdkHandle = -1;
  }
  if (m_deviceState == DEVICE_STATE_OPENED) {
    l_result = BDS_DefineLiveProcess(m_sdkHandle, DeviceObject::sdkCallback);
    if (l_result != 0) {
      DO_LOG(1, "=== ERROR BDS_DefineLiveProcess ret_sdk = %d  \n", l_result);
    } else {
      l_result = BDS_SetParametersForLiveMode(m_sdkHandle, 4);
      if (l_result != 0) {
        DO_LOG(1, "=== ERROR BDS_SetParametersForLiveMode ret_sdk =  %d  \n", l_result);
      } else {
        DO_LOG(1, "DRVK is initialized. \n");
      }
    }
    if (l_result == 0) {
      m_deviceState = DEVICE_STATE_INITIALISED;
      sendEvent(DEVICE_EVENT_READY, nullptr);
    } else {
      DO_LOG(0, "Error when initializing the device !! \n");
    }
    m_fingerFiltering = BDS_IsFingerFilteringActivated(m_sdkHandle);
  }
  m_startingThread = 0;
}
