/*
 * Stores the client's callbacks in the device sessions. The live and unplugged setters log their
 * entry and exit around a helper, which checks the handle before it touches the session and
 * returns the code of a failed check. The notification setter makes no check and writes to the
 * session of device 0.
 */
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKParameters.h"

namespace {
int BDS_StoreLiveCallback(int i_handle, BDS_LiveProcessCallback i_callback) {
  const char* l_function = "BDS_DefineLiveProcess";
  int l_result = BDS_CheckParameterDevice(i_handle, l_function);
  if (l_result != RC_OK) return l_result;
  // A null callback is not an error: the default takes its place, so this path never stores a null
  // pointer.
  if (!i_callback) {
    BDS_LOG(1, "Exiting BDS_DefineLiveProcess: invalid callback, using BDS_callbackDefault.\n");
    i_callback = BDS_callbackDefault;
  }
  BDS_GetDeviceSession(i_handle)->m_liveCallback = i_callback;
  return RC_OK;
}

// The second check runs only if the first passed, and the callback is stored only after both.
// Unlike the live callback, null is stored as given.
int BDS_StoreUnpluggedCallback(int i_handle, BDS_DeviceEventCallback i_callback) {
  const char* l_function = "BDS_DefineDeviceUnpluggedProcess";
  int l_result = BDS_CheckOpenCaptureDevice(i_handle, l_function);
  if (l_result == RC_OK) l_result = BDS_CheckManufactured(i_handle, l_function);
  if (l_result == RC_OK) BDS_GetDeviceSession(i_handle)->m_unpluggedCallback = i_callback;
  return l_result;
}
}  // namespace

BDS_API int BDS_DefineLiveProcess(int i_handle, BDS_LiveProcessCallback i_callback) {
  BDS_LOG(1, "Entering BDS_DefineLiveProcess.\n");
  int l_result = BDS_StoreLiveCallback(i_handle, i_callback);
  BDS_LOG(1, "Exiting BDS_DefineLiveProcess with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_DefineDeviceUnpluggedProcess(int i_handle, BDS_DeviceEventCallback i_callback) {
  BDS_LOG(1, "Entering BDS_DefineDeviceUnpluggedProcess.\n");
  int l_result = BDS_StoreUnpluggedCallback(i_handle, i_callback);
  BDS_LOG(1, "Exiting BDS_DefineDeviceUnpluggedProcess with return code %d.\n", l_result);
  return l_result;
}

// Plug events concern device 0, open or not: the handle is not read.
BDS_API int BDS_DefineDeviceNotificationProcess(int, BDS_DeviceEventCallback i_removalCallback,
                                                BDS_DeviceEventCallback i_arrivalCallback) {
  BDS_LOG(1, "Entering BDS_DefineDeviceUnpluggedProcess.\n");
  // Both pointers are replaced on each call, so passing null for one discards the callback set
  // before.
  BDS_GetDeviceSession(0)->m_removalCallback = i_removalCallback;
  BDS_GetDeviceSession(0)->m_arrivalCallback = i_arrivalCallback;
  BDS_LOG(1, "Exiting BDS_DefineDeviceUnpluggedProcess with return code %d.\n", RC_OK);
  return RC_OK;
}
