/*
 * Undoes an open by reading the step bits recorded for the device, so a partly completed open and
 * a full one take the same path. Producers end before what they feed: first the extraction thread,
 * then the Orisca session and the transport, and last the parser, images and process data. A
 * closer can first claim the device, which moves its state to BD_CLOSING so that one of several
 * competing closes wins. Ending the enumeration resets the state shared by all devices.
 */
#include "BDS_Binding.h"
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_ImageCounters.h"
#include "BDS_ImagePool.h"
#include "BDS_Log.h"
#include "BDS_OpenClose.h"
#include "BDS_ReturnCodes.h"
#include "BDS_RawData.h"
#include "BDS_SDKAcquisition.h"
#include "BDS_SDKCloseBroken.h"
#include "BDS_SDKFifo.h"

namespace {
// Returns only when the extraction thread has ended, and waits without a time limit. It must run
// on another thread, as a thread cannot join itself.
void BDS_StopExtraction(int i_handle) {
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_handle);
  SetEvent(l_session.m_stopExtractionEvent);
  // A thread not yet released by the open is released now, so that it sees the stop.
  SetEvent(l_session.m_startExtractionEvent);
  // The caller's callbacks are replaced by the defaults before the wait, so none of them stays
  // registered in the closed session.
  l_session.m_liveCallback = BDS_callbackDefault;
  l_session.m_brokenDeviceCallback = BDS_CloseBrokenDevice;
  l_session.m_unpluggedCallback = nullptr;
  WaitForSingleObject(l_session.m_endExtractionEvent, INFINITE);
  // Leaves the event unsignalled, or the next stop could take this thread's end for its own.
  ResetEvent(l_session.m_endExtractionEvent);
  pthread_join(BDS_GetOpenRecord(i_handle)->m_extractionThread, nullptr);
}

void BDS_ReleaseImages(BDS_ProcessData& io_data) {
  BDS_imageRelease(io_data.m_output.m_liveImage.m_imageData);
  io_data.m_output.m_liveImage.m_imageData = nullptr;
  BDS_imageRelease(io_data.m_output.m_finalImage.m_imageData);
  io_data.m_output.m_finalImage.m_imageData = nullptr;
  // The pattern's descriptor is itself a pool block. Its pixels go first, because the pointer to
  // them lies inside it.
  if (io_data.m_setup.m_patternImage) {
    BDS_imageRelease(io_data.m_setup.m_patternImage->m_imageData);
    BDS_imageRelease(reinterpret_cast<unsigned char*>(io_data.m_setup.m_patternImage));
    io_data.m_setup.m_patternImage = nullptr;
  }
}
}  // namespace

int BDS_TearDownDevice(int i_handle) {
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_handle);
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  // A reference, so that clearing it at the end clears the record itself; a second call then finds
  // no step to undo.
  int& l_steps = BDS_GetOpenRecord(i_handle)->m_steps;
  if (l_steps & BDS_STEP_EXTRACTION) BDS_StopExtraction(i_handle);
  if (l_steps & BDS_STEP_ORISCA_MODE) BDS_ICS_Wrapper_CloseMode(BDS_GetIcsSession(i_handle));
  if (l_steps & BDS_STEP_ORISCA_SESSION) BDS_ICS_Wrapper_Close27(BDS_GetIcsSession(i_handle));
  // The reception thread ends with the transport session; only then do the parser and the
  // FIFO, which it feeds, go away.
  int l_result = RC_OK;
  if (l_steps & BDS_STEP_TRANSPORT) {
    l_result = BDS_CloseBiometricDeviceSession(l_session.m_deviceIndex);
    BDS_LOG(2, "BDS_CloseBiometricDeviceSession returned %d.\n", l_result);
  }
  if (l_steps & BDS_STEP_ADMIN_TRANSPORT) {
    l_result = BDS_CloseAdministrationDeviceSession(l_session.m_deviceIndex);
    BDS_LOG(2, "BDS_CloseAdministrationDeviceSession returned %d.\n", l_result);
  }
  // From here on, raw data that still reaches the session is dropped instead of going to the
  // parser ended below.
  l_session.m_rawDataCallback = BDS_callbackIgnoreRawData;
  if (l_steps & BDS_STEP_PARSER) {
    BDS_fifoTerminate(&l_data.m_fifo);
    BDS_terminateReceiveRawData(&l_data.m_rx);
  }
  // The image pointers lie in the process data, so they are released before it is freed; l_data is
  // not used after that.
  if (l_steps & BDS_STEP_LIVE_BUFFER) BDS_ReleaseImages(l_data);
  if (l_steps & BDS_STEP_PROCESS_DATA) BDS_FreeProcessData(i_handle);
  // The kept frame buffers go back to the system with the last open device.
  BDS_imagePoolHold(i_handle, false);
  l_steps = 0;
  // Set last, so the device does not look closed while it still holds resources. A failed
  // transport close does not stop the steps after it; its code is only returned.
  l_session.m_state = BD_CLOSED;
  return l_result;
}

// With the device count at 0, BDS_ClaimDevice refuses every handle, so this belongs after the last
// close.
void BDS_EndEnumeration(void) {
  CloseEnumerationEvents();
  g_i_statusEnumerate = -1;
  g_i_maxDevices = 0;
}

bool BDS_ClaimDevice(int i_handle, int i_state) {
  if (i_handle < 0 || i_handle >= g_i_maxDevices) return false;
  // A copy, because a failed exchange overwrites it with the state it found. If two threads claim
  // an open device, one gets true and the other finds BD_CLOSING and gets false.
  int l_expected = i_state;
  return BDS_GetDeviceSession(i_handle)->m_state.compare_exchange_strong(l_expected, BD_CLOSING);
}
