/*
 * Owns the per-device records and hands them out by handle. An enumeration stores the device
 * count, copies the descriptors into the first sessions, marks them closed and creates their
 * events. CloseEnumerationEvents walks the same count to release those events, so it has to run
 * while that count still stands. State checks also use the count, so a slot beyond it is refused
 * even though its memory exists.
 */
#include <string.h>

#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_OpenSteps.h"
#include "BDS_ReturnCodes.h"

namespace {
// The device state has this one owner; every other module reaches it by handle through the
// accessors below.
struct BDS_DeviceTable {
  BDS_DeviceSession m_sessions[BDS_MAX_DEVICES];
  BDS_ProcessData m_processData[BDS_MAX_DEVICES];
  BDS_IcsSession m_icsSessions[BDS_MAX_DEVICES];
  BDS_OpenRecord m_openRecords[BDS_MAX_DEVICES];
};

// Made, all zero, on first use and never destroyed: a thread that outlives main (a close that
// is ending, the extraction of a device left open) never meets a closed mutex of the table.
BDS_DeviceTable& BDS_Table() {
  static BDS_DeviceTable* const l_table = new BDS_DeviceTable();
  return *l_table;
}
}  // namespace
HANDLE* g_p_eventArrays[BDS_MAX_DEVICES];

std::atomic<int> g_i_maxDevices{0};
std::atomic<int> g_i_statusEnumerate{0};
std::atomic<unsigned char> g_b_enumerationRunning{0};
std::atomic<unsigned char> g_b_calibrationDuringOpen{0};
std::atomic<int> g_i_status{0};

// Tests against the table size, not the number of devices found: handle 7 is valid here with one
// device connected, while -1 and 8 make the accessors return null.
static bool BDS_IsTableIndex(int i_handle) { return i_handle >= 0 && i_handle < BDS_MAX_DEVICES; }

BDS_DeviceSession* BDS_GetDeviceSession(int i_handle) {
  return BDS_IsTableIndex(i_handle) ? &BDS_Table().m_sessions[i_handle] : nullptr;
}

BDS_ProcessData* BDS_GetProcessData(int i_handle) {
  return BDS_IsTableIndex(i_handle) ? &BDS_Table().m_processData[i_handle] : nullptr;
}

BDS_IcsSession* BDS_GetIcsSession(int i_handle) {
  return BDS_IsTableIndex(i_handle) ? &BDS_Table().m_icsSessions[i_handle] : nullptr;
}

BDS_OpenRecord* BDS_GetOpenRecord(int i_handle) {
  return BDS_IsTableIndex(i_handle) ? &BDS_Table().m_openRecords[i_handle] : nullptr;
}

// Sets the pointers both ways for every slot, connected or not, so that code holding a session can
// reach its process data and the reverse.
void BDS_LinkDeviceRecords(void) {
  BDS_DeviceTable& l_table = BDS_Table();
  for (int i = 0; i < BDS_MAX_DEVICES; i++) {
    l_table.m_sessions[i].m_processData = &l_table.m_processData[i];
    l_table.m_processData[i].m_session = &l_table.m_sessions[i];
  }
}

int BDS_ProcessNewEnumeration(void) {
  BDS_LOG(2, "Entering BDS_ProcessNewEnumeration.\n");
  BDS_BiometricDeviceDescriptor l_descriptors[BDS_MAX_DEVICES];
  // Any descriptor the transport leaves unfilled is then copied as zeros, not as leftover stack
  // bytes.
  memset(l_descriptors, 0, sizeof(l_descriptors));
  int l_count = 0;
  // Raised only around the Cablet call; it is down again before the count and the sessions are
  // updated.
  g_b_enumerationRunning = 1;
  int l_status = BDS_EnumerateBiometricDevices(&l_count, l_descriptors);
  g_b_enumerationRunning = 0;
  // The tables hold 8 devices; a transport that reports more is cut to what fits.
  if (l_count < 0) l_count = 0;
  if (l_count > BDS_MAX_DEVICES) l_count = BDS_MAX_DEVICES;
  g_i_statusEnumerate = l_status;
  g_i_maxDevices = l_count;
  // Runs for as many devices as were counted, whatever the status says; the caller gets the status
  // afterwards.
  for (int i = 0; i < l_count; i++) {
    BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i);
    l_session.m_descriptor = l_descriptors[i];
    // A closed state makes BDS_CheckDeviceState refuse the handle for open services until an open
    // changes it.
    l_session.m_state = BD_CLOSED;
    l_session.m_pendingError = 0;
    createWindowsEvent(&l_session.m_purgeReceptionEvent, 0, 1, "PurgeReceptionEvent");
    createWindowsEvent(&l_session.m_startExtractionEvent, 0, 1, "StartExtractionEvent");
    createWindowsEvent(&l_session.m_stopExtractionEvent, 0, 1, "StopExtractionEvent");
    createWindowsEvent(&l_session.m_endExtractionEvent, 0, 1, "EndExtractionEvent");
  }
  BDS_LOG(2, "Exiting BDS_ProcessNewEnumeration with %d devices, status %d.\n", l_count, l_status);
  return l_status;
}

void CloseEnumerationEvents(void) {
  int l_count = g_i_maxDevices;
  for (int i = 0; i < l_count; i++) {
    BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i);
    HANDLE* l_events[] = {&l_session.m_purgeReceptionEvent, &l_session.m_startExtractionEvent,
                          &l_session.m_stopExtractionEvent, &l_session.m_endExtractionEvent};
    for (HANDLE* l_event : l_events) {
      // Handles that are already 0 are skipped and closed ones are zeroed, so a second call does
      // not close anything twice.
      if (*l_event) closeWindowsHandle(l_event);
      *l_event = 0;
    }
    if (g_p_eventArrays[i]) closeWindowsEventsArray(&g_p_eventArrays[i]);
    g_p_eventArrays[i] = 0;
    // This pointer is a copy of the array pointer released just above, set by
    // BDS_InitializeProcessData, and would dangle if it were kept.
    BDS_GetProcessData(i)->m_setup.m_events = 0;
  }
}

int BDS_CheckDeviceState(int i_handle, int i_state) {
  // The limit is the enumerated count: with two devices, handle 2 is refused. As that count never
  // exceeds the table size, the session looked up next is never null.
  if (i_handle < 0 || i_handle >= g_i_maxDevices) return RC_INVALID_DEVICE_HANDLE;
  if (BDS_GetDeviceSession(i_handle)->m_state != i_state) return RC_INVALID_DEVICE_HANDLE;
  return RC_OK;
}
