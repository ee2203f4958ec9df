// The Orisca session record that Halcore holds per device. Apart from BDS_Ics.h so that
// Orisca's presence-detection code, which has its own form of the detection result, can use it.
#pragma once

// Filled by BDS_ICS_Open27, emptied by BDS_ICS_Close27; Halcore owns the record.
typedef struct BDS_IcsSession {
  int m_size;
  void* m_data;
} BDS_IcsSession;
