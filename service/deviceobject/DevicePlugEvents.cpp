// Arrival and removal of the scanner, one at a time.
#include "DeviceObject.h"
#include "DeviceObjectLog.h"

int TrelmCallbackDevicePlugged(int, void*) {
  DO_LOG(1, "=== TrelmCallbackDevicePlugged : device connected");
  // The notification carries no object that is used here, so the instance is looked up; without
  // one the event is dropped.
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
  // Held for the whole event, so a removal reported during an arrival waits until the opening
  // thread has been launched, and then waits for that thread in removal().
  tessel::Hold l_hold(m_cnxEventsMutex);
  if (i_event == 0) {
    arrival();
  } else {
    removal();
  }
}

void DeviceObject::arrival() {
  DO_LOG(0, "DRVK detected. \n \n");
  m_connection.waitStartingThread();
  m_connection.open();
}

void DeviceObject::removal() {
  DO_LOG(0, "DRVK disconnected. \n \n");
  // Without this wait leaveService() could still see DEVICE_STATE_OPENING and return false, and
  // the removal would be lost.
  m_connection.waitStartingThread();
  if (!m_connection.leaveService()) {
    return;
  }
  m_events.send(DEVICE_EVENT_GONE, nullptr);
  // The capture and calibration threads may still use the handle, so they come before
  // closeUnplugged().
  stopCaptureThread();
  waitCalibrationThread();
  m_connection.closeUnplugged();
  m_session.dropRequest();
}
