/*
 * Opens a device for administration and closes it again: the open enumerates, opens the transport
 * session, runs the autotest and initialises the process data, and starts no acquisition itself. A
 * successful open keeps the open mutex until the matching close; a failed one gives it back on its
 * way out. The step record notes how far the open got, and the state BD_OPEN_ADMIN is what the
 * close claims.
 */
#include "BDS_Binding.h"
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_OpenClose.h"
#include "BDS_SDKCommands.h"

namespace {
// Report bits that do not fail the autotest: 0x0008 alone passes, while 0x0009 leaves 0x0001 after
// masking and fails.
const unsigned short g_u_autotestAllowedBits = 0x0008;

// Only for failures after the open mutex was obtained, since it releases that mutex. Passes
// i_result through so that the open can undo and return in one statement.
int BDS_FailAdministrationOpen(int i_handle, int i_result) {
  BDS_LOG(1, "Exiting BDS_OpenAdministrationDevice: error, return code is %x.\n", i_result);
  BDS_TearDownDevice(i_handle);
  BDS_EndEnumeration();
  ReleaseOpenMutex();
  return i_result;
}

int BDS_OpenAdministration(int i_deviceIndex, int* o_handle) {
  // The cast turns a negative index into a huge value, so -1 fails this one comparison too.
  if (static_cast<unsigned>(i_deviceIndex) >= BDS_MAX_DEVICES) return RC_INVALID_DEVICE_INDEX;
  BDS_BindForgeon();
  if (o_handle) *o_handle = i_deviceIndex;
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_deviceIndex);
  if (l_session.m_state != BD_CLOSED) {
    BDS_LOG(
        1,
        "Exiting BDS_OpenAdministrationDevice: RC_DEVICE_ALREADY_OPEN m_state is not BD_CLOSED.\n");
    return RC_DEVICE_ALREADY_OPEN;
  }
  if (ObtainOpenMutex() != RC_OK) return RC_DEVICE_ALREADY_OPEN;
  if (g_i_maxDevices == 0 || g_i_statusEnumerate == -1) BDS_ProcessNewEnumeration();
  if (i_deviceIndex >= g_i_maxDevices)
    return BDS_FailAdministrationOpen(i_deviceIndex, RC_INVALID_DEVICE_INDEX);
  l_session.m_pendingError = 0;
  int& l_steps = BDS_GetOpenRecord(i_deviceIndex)->m_steps;
  l_steps = 0;
  l_session.m_deviceIndex = i_deviceIndex;
  l_session.m_handle = i_deviceIndex;
  if (BDS_OpenAdministrationDeviceSession(i_deviceIndex) != 0)
    return BDS_FailAdministrationOpen(i_deviceIndex, RC_UNKNOWN_DEVICE);
  l_steps |= BDS_STEP_ADMIN_TRANSPORT;
  unsigned short l_report = 0;
  int l_status = BDS_ILV_Autotest(i_deviceIndex, &l_report);
  if (l_status != 0 || (l_report & ~g_u_autotestAllowedBits) != 0)
    return BDS_FailAdministrationOpen(i_deviceIndex, RC_AUTOTEST_NOT_PASSED);
  int l_result = BDS_InitializeProcessData(i_deviceIndex);
  l_steps |= BDS_STEP_PROCESS_DATA;
  if (l_result != RC_OK) return BDS_FailAdministrationOpen(i_deviceIndex, l_result);
  l_session.m_state = BD_OPEN_ADMIN;
  // The close claims BD_OPEN_ADMIN, so the state has to be set first. Its return value is the
  // pending error, which becomes the result of the open.
  if (l_session.m_pendingError != 0) return BDS_CloseAdministrationDevice(i_deviceIndex);
  return RC_OK;
}
}  // namespace

BDS_API int BDS_OpenAdministrationDevice(int i_deviceIndex, int* o_handle) {
  BDS_LOG(1, "Entering BDS_OpenAdministrationDevice.\n");
  int l_result = BDS_OpenAdministration(i_deviceIndex, o_handle);
  BDS_LOG(1, "Exiting BDS_OpenAdministrationDevice with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_CloseAdministrationDevice(int i_handle) {
  BDS_LOG(1, "Entering BDS_CloseAdministrationDevice.\n");
  int l_result = RC_INVALID_DEVICE_HANDLE;
  if (!BDS_ClaimDevice(i_handle, BD_OPEN_ADMIN)) {
    // Another device may be open: its enumeration stays.
    BDS_LOG(1, "Exiting BDS_CloseAdministrationDevice with return code %d.\n", l_result);
    return l_result;
  }
  BDS_TearDownDevice(i_handle);
  BDS_EndEnumeration();
  ReleaseOpenMutex();
  l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  BDS_LOG(1, "Exiting BDS_CloseAdministrationDevice with return code %d.\n", l_result);
  return l_result;
}
