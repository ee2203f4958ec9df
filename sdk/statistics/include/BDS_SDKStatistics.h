// Statistics of the image stream and the event log: 272-byte event records built from a
// device's counters, a ring of the last 100 records, and one writer thread that appends the
// logged ones to the log file in the order they were made.
#pragma once

#include <stdint.h>

#include "BDS_Halcore.h"

// Record types, also the bits of the log's record-type mask.
#define BDS_EVENT_STATISTICS_REQUEST 1
#define BDS_EVENT_EXTRACTION_PASS 2
#define BDS_EVENT_RAW_DATA_CHUNK 4

#define BDS_EVENT_RING_SIZE 100
// Logged records waiting for the writer; beyond this they are dropped, not queued.
#define BDS_EVENT_QUEUE_SIZE 1024

// Makes an event record of i_type (BDS_EVENT_EXTRACTION_PASS, BDS_EVENT_RAW_DATA_CHUNK) about
// the device in the ring and logs it when the log's mask asks for the type.
void BDS_RecordEvent(int i_type, int i_handle);
// Zeroes the record, copies the device's counters (none for handle -1), then writes the
// magic, the type, the tick count and the library's image counters.
void BDS_BuildEventRecord(int i_type, int i_handle, BDS_EventRecord* o_record);

// A non-null path shorter than 1024 characters replaces the log file path; the mask always
// replaces the record-type mask.
void BDS_SetEventLog(const char* i_path, int i_eventMask);

// Test seams: the record most recently made, and a wait (at most i_timeoutMs) until every
// logged record is in the file. Returns false on time-out.
void BDS_LastEventRecord(BDS_EventRecord* o_record);
bool BDS_WaitEventLogWritten(uint32_t i_timeoutMs);
// Records dropped because the writer's queue was full.
uint32_t BDS_DroppedEventRecords(void);
