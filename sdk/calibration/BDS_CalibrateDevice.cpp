#include "BDS_Cablet.h"
#include "BDS_CalibrationContext.h"
#include "BDS_Devices.h"
#include "BDS_Export.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCalibration.h"
#include "BDS_SdkTiming.h"

namespace {
const int g_i_unplugged = 2;
const uint32_t g_u_waitSliceMs = 200;
const int g_i_calibrationSampling = 1;

// What the calibration replaces for its duration. The device's user context stays: the
// callback finds its context through the device, and the unplugged and plug-event callbacks,
// which read the user context at any time, always get the application's.
struct BDS_LiveSettings {
  int m_samplingMode;
  BDS_LiveProcessCallback m_callback;
  int m_flags;
};

// Installs the calibration callback in place of the live settings, kept in *o_kept.
bool BDS_InstallCalibration(int i_handle, BDS_CalibrationContext* io_context,
                            BDS_LiveSettings* o_kept) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_handle);
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  if (!l_deviceHold.taken()) return false;
  *o_kept = {l_data.m_settings.m_liveSamplingMode, l_session.m_liveCallback,
             l_data.m_settings.m_flags};
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, 0, 0, "CalibrationCallbackEvent");
  io_context->m_callbackEvent = l_event;
  if (l_data.m_settings.m_calibrationState == 0) l_data.m_settings.m_calibrationState = 1;
  if (l_data.m_settings.m_calibrationState == 2) l_data.m_settings.m_calibrationState = 3;
  // Raw, unnormalised frames reach the callback while bit 0 is set.
  l_data.m_settings.m_flags |= BDS_FLAG_NO_ORISCA_MODE;
  l_data.m_settings.m_liveSamplingMode = g_i_calibrationSampling;
  l_session.m_liveCallback = BDS_CalibrateDeviceCallback;
  return true;
}

// Puts the live settings back under "DeviceMutex", so that no frame sees half of them.
void BDS_RestoreLiveSettings(int i_handle, BDS_CalibrationContext* io_context,
                             const BDS_LiveSettings& i_kept) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_handle);
  HANDLE l_event = io_context->m_callbackEvent.exchange(nullptr);
  closeWindowsHandle(&l_event);
  // A device closed meanwhile (the scanner went away) got its settings from the close.
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  if (!l_deviceHold.taken() || l_session.m_state != BD_OPEN) {
    l_deviceHold.release();
    BDS_LOG(1, "Calibration of device %d: device closed, live settings not restored.\n", i_handle);
    return;
  }
  if (l_data.m_settings.m_calibrationState == 1) l_data.m_settings.m_calibrationState = 0;
  if (l_data.m_settings.m_calibrationState == 3) l_data.m_settings.m_calibrationState = 2;
  l_session.m_liveCallback = i_kept.m_callback;
  l_data.m_settings.m_liveSamplingMode = i_kept.m_samplingMode;
  l_data.m_settings.m_flags = i_kept.m_flags;
}

// Waits for the callback's outcome; false on time-out, unplug, or a close of the device (the
// broken-device path closes it when the scanner goes away, whatever the plugged status says).
bool BDS_WaitForOutcome(int i_handle, BDS_CalibrationContext* i_context) {
  const uint64_t l_limit = BDS_Sdk_Times().m_calibrationTimeoutMs;
  const uint64_t l_start = GetTickCount64();
  while (GetTickCount64() - l_start < l_limit) {
    if (WaitForSingleObject(i_context->m_callbackEvent, g_u_waitSliceMs) == WAIT_OBJECT_0)
      return true;
    if (BDS_GetPluggedStatus(i_handle) == g_i_unplugged) return false;
    if (BDS_GetDeviceSession(i_handle)->m_state != BD_OPEN) return false;
  }
  return false;
}

int BDS_OutcomeResult(int i_state) {
  switch (i_state) {
    case BDS_CALIBRATION_DONE: return RC_OK;
    case BDS_CALIBRATION_DIRTY: return RC_DIRTY_DEVICE;
    case BDS_CALIBRATION_NO_ARTIFICIAL_IMAGE: return RC_INVALID_UNIFORMITY_IMAGE_FILE;
    default: return RC_UNCALIBRABLE_DEVICE;
  }
}

int BDS_Calibrate(int i_handle) {
  int l_result = BDS_CheckDeviceState(i_handle, BD_OPEN);
  if (l_result != RC_OK) return l_result;
  l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  if (l_result != RC_OK) return l_result;
  if (BDS_GetProcessData(i_handle)->m_setup.m_manufacturingMarker != BDS_MANUFACTURED)
    return RC_DEVICE_NOT_MANUFACTURED;
  BDS_CalibrationContext* l_context = BDS_CalibrationContextCreate(i_handle);
  if (!l_context) return RC_UNCALIBRABLE_DEVICE;
  BDS_LiveSettings l_kept;
  if (!BDS_InstallCalibration(i_handle, l_context, &l_kept)) {
    BDS_CalibrationContextDetach(l_context);
    BDS_CalibrationContextLeave(l_context);
    return RC_UNCALIBRABLE_DEVICE;
  }
  const bool l_reported = BDS_WaitForOutcome(i_handle, l_context);
  BDS_CalibrationContextDetach(l_context);
  BDS_RestoreLiveSettings(i_handle, l_context, l_kept);
  l_result = RC_END_ON_TIMEOUT;
  if (l_reported) {
    l_result = BDS_OutcomeResult(l_context->m_state);
    HANDLE l_interface = l_context->m_interfaceEvent;
    if (l_interface) SetEvent(l_interface);
  }
  BDS_CalibrationContextLeave(l_context);
  return l_result;
}
}  // namespace

BDS_API int BDS_CalibrateDeviceForExploitation(int i_handle) {
  BDS_LOG(1, "Entering BDS_CalibrateDeviceForExploitation.\n");
  const int l_result = BDS_Calibrate(i_handle);
  BDS_LOG(1, "Exiting BDS_CalibrateDeviceForExploitation with return code %d.\n", l_result);
  return l_result;
}
