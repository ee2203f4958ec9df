#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"

int BDS_TakePendingError(BDS_DeviceSession* io_session) {
  int l_error = io_session->m_pendingError;
  g_i_status = l_error;
  if (l_error == 0) return RC_OK;
  // A USB read time-out is final for the open device: every later service reports it.
  if (l_error != IE_USB_READ_TIMEOUT) {
    // Clear only what was read, so an error raised meanwhile is reported by the next service.
    io_session->m_pendingError.compare_exchange_strong(l_error, 0);
  }
  BDS_LOG(1, "Pending error 0x%x reported.\n", l_error);
  return l_error;
}
