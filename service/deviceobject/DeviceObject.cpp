// Construction, destruction, start and stop of the device object.
#include "DeviceObject.h"

#include "DeviceObjectLog.h"

std::unique_ptr<DeviceObjectInterface> createDeviceObject(DeviceObjectEventCallback i_callback,
                                                          void* i_context) {
  return std::unique_ptr<DeviceObjectInterface>(
      DeviceObject::createInstance(i_callback, i_context));
}

DeviceObject::DeviceObject(DeviceObjectEventCallback i_callback, void* i_context)
    : m_events(i_callback, i_context), m_connection(this, m_events) {}

// Also covers an object that was stopped before: closeStandBy() then finds the handle at -1 and
// does nothing.
DeviceObject::~DeviceObject() { stopDevice(); }

void DeviceObject::startDevice() {
  int l_result = BDS_DefineDeviceNotificationProcess(
      m_connection.handle(), TrelmCallbackDeviceUnplugged, TrelmCallbackDevicePlugged);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_DefineDeviceNotificationProcess ret_sdk = %d  \n", l_result);
  }
  if (m_connection.listener().isDeviceConnected(false)) {
    // The notifications are registered before this check, so a scanner plugged in between is not
    // missed. If both report the same arrival, arrival() waits for the running opening, and open()
    // returns once the state is no longer DEVICE_STATE_NONE.
    if (m_connection.isInitialised()) {
      DO_LOG(1, "Device already plugged and initilized on starting. \n");
    } else {
      processConnectionEvent(0);
    }
  }
}

void DeviceObject::checkDeviceConnected() {
  if (m_connection.isInitialised()) {
    DO_LOG(1, "Device connected and initialized. \n");
    if (m_events.hasReceiver()) {
      m_events.send(DEVICE_EVENT_READY, nullptr);
    }
  } else {
    DO_LOG(1, "Device unpplugged or not initialized;  Device state = %d \n", m_connection.state());
  }
}

void DeviceObject::stopDevice() {
  // The opening thread may still store a new handle, so it must end first. The handle is closed
  // last, after the capture and calibration threads have been seen to and the frames let go.
  m_connection.waitStartingThread();
  stopCaptureThread();
  waitCalibrationThread();
  m_frames.forgetFrame();
  m_frames.releaseCaptured();
  m_connection.closeStandBy();
}

void DeviceObject::waitCalibrationThread() {
  // There is no time limit, so this must not run on the thread that clears the marker: it would
  // wait for itself.
  while (m_calibrationThread != 0) {
    Sleep(DO_POLL_MS);
  }
}
