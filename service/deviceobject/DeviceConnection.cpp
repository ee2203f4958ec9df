/*
 * Keeps one scanner connection: the SDK handle, the device state, the serial number and the
 * acquisition flag. open() starts the opening thread, which moves the state on and sets
 * m_startingThread back to 0 when it ends; waitStartingThread() polls that field, and must return
 * before the connection is opened again or closed. Both close methods leave the handle at -1,
 * which stands for no open device.
 */
#include "DeviceConnection.h"

#include "BDS_OSThread.h"
#include "DeviceObjectLog.h"

DeviceConnection::DeviceConnection(DeviceObject* i_owner, const DeviceEvents& i_events)
    : m_owner(i_owner), m_events(i_events), m_device_listener(new DeviceListener(i_owner)) {}

DeviceConnection::~DeviceConnection() = default;

std::string DeviceConnection::serialNumber() const {
  std::lock_guard<std::mutex> l_lock(m_serialMutex);
  return m_serialNumber;
}

void DeviceConnection::setSerialNumber(const std::string& i_serialNumber) {
  std::lock_guard<std::mutex> l_lock(m_serialMutex);
  m_serialNumber = i_serialNumber;
}

void DeviceConnection::waitStartingThread() {
  if (m_startingThread == 0) {
    return;
  }
  DO_LOG(1, "Starting process is running ... : wait until it is finished.  \n");
  while (m_startingThread != 0) {
    Sleep(DO_POLL_MS);
  }
  DO_LOG(1, "Starting process is finished.  \n");
}

void DeviceConnection::open() {
  if (m_deviceState != DEVICE_STATE_NONE) {
    return;
  }
  m_deviceState = DEVICE_STATE_OPENING;
  setSerialNumber(std::string());
  // Set before the thread is created: the thread clears this marker as its last step, so setting
  // it afterwards could overwrite that 0 and leave waitStartingThread() polling for ever.
  m_startingThread = 1;
  int l_error = BDS_OS_CreateThread(startingProcess_win, 0, this, nullptr);
  if (l_error != 0) {
    DO_LOG(0, "=== ERROR the device opening thread could not start, error = %d \n", l_error);
    m_deviceState = DEVICE_STATE_NONE;
    m_startingThread = 0;
  }
}

bool DeviceConnection::leaveService() {
  // On false, removal() sends no gone event and closes nothing.
  if (m_deviceState <= DEVICE_STATE_OPENING) {
    return false;
  }
  m_deviceState = DEVICE_STATE_NONE;
  return true;
}

void DeviceConnection::closeUnplugged() {
  setSerialNumber(std::string());
  int l_result = BDS_CloseUnpluggedDevice(m_sdkHandle);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_CloseUnpluggedDevice, ret = %d sdk handle = %d current state = %d \n",
           l_result, m_sdkHandle.load(), m_deviceState.load());
  }
  m_sdkHandle = -1;
}

void DeviceConnection::closeStandBy() {
  // With the handle at -1, a second stop, or a stop after closeUnplugged(), makes no SDK call.
  if (m_sdkHandle == -1) {
    return;
  }
  DO_LOG(1, "Stopping device ... \n");
  int l_result = BDS_CloseDeviceStandBy(m_sdkHandle);
  if (l_result != 0) {
    DO_LOG(1,
           "=== ERROR BDS_CloseDeviceStandBy when stopping the device, ret = %d sdk handle = %d \n",
           l_result, m_sdkHandle.load());
  } else {
    DO_LOG(1, "Device stopped \n");
  }
  m_sdkHandle = -1;
}

int DeviceConnection::startAcq() {
  int l_result = BDS_StartAcq(m_sdkHandle);
  // The flag changes only when the SDK accepts the call; a refused start or stop leaves it as it
  // was.
  if (l_result == 0) {
    m_acquisitionStarted = true;
  }
  return l_result;
}

int DeviceConnection::stopAcq() {
  int l_result = BDS_StopAcq(m_sdkHandle);
  if (l_result == 0) {
    m_acquisitionStarted = false;
  }
  return l_result;
}

int DeviceConnection::buzz(unsigned short i_frequency, unsigned short i_duration) {
  tessel::Hold l_hold(m_buzzerMutex);
  return BDS_SetBuzzer(m_sdkHandle, i_frequency, i_duration);
}
