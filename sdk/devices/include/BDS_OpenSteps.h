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

// Written by the open and close on the caller's thread (and the Orisca mode step by an area
// change of a getter), never while another of them runs on the device.
struct BDS_OpenRecord {
  int m_steps;
  pthread_t m_extractionThread;
};

// The open record of device i_handle (0 to BDS_MAX_DEVICES - 1; null outside the table).
BDS_OpenRecord* BDS_GetOpenRecord(int i_handle);
