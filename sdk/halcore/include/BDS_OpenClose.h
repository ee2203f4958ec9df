// What an open has set up on a device, so that a close or a failed open undoes exactly that.
#pragma once

#include <pthread.h>

// Transient m_state while one close owns the device; no other service reaches it then.
#define BD_CLOSING 3

enum BDS_OpenStep {
  BDS_STEP_TRANSPORT = 0x01,
  BDS_STEP_PROCESS_DATA = 0x02,
  BDS_STEP_PARSER = 0x04,
  BDS_STEP_LIVE_BUFFER = 0x08,
  BDS_STEP_ORISCA_SESSION = 0x10,
  BDS_STEP_ORISCA_MODE = 0x20,
  BDS_STEP_EXTRACTION = 0x40,
  BDS_STEP_ADMIN_TRANSPORT = 0x80
};

struct BDS_OpenRecord {
  int m_steps;
  pthread_t m_extractionThread;
};

extern BDS_OpenRecord g_s_openRecords[8];

// The open marker "Dravik100_OpenMutex": one holder per machine, taken once per open.
int ObtainOpenMutex(void);
void ReleaseOpenMutex(void);

// Undoes the steps recorded for the device (extraction thread, Orisca, transport, buffers,
// process data) and leaves it BD_CLOSED. Returns the transport's close result.
int BDS_TearDownDevice(int i_handle);
// Ends the enumeration: closes its events and forces the next open to enumerate.
void BDS_EndEnumeration(void);
// Claims an open device for one close: BD_OPEN (or i_state) becomes BD_CLOSING atomically.
bool BDS_ClaimDevice(int i_handle, int i_state);
