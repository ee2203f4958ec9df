// The Orisca session record that Halcore holds per device, apart from the table's types
// (BDS_Ics.h) for code that needs the record alone.
#pragma once

// Filled by BDS_ICS_Open27, emptied by BDS_ICS_Close27; Halcore owns the record.
typedef struct BDS_IcsSession {
  int m_size;
  void* m_data;
} BDS_IcsSession;
