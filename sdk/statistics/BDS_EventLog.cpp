#include <atomic>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "BDS_SDKStatistics.h"

#include "BDS_Devices.h"
#include "BDS_Log.h"

namespace {
const size_t g_z_writerStack = 4096;
const size_t g_z_pathSize = 1024;

// The ring of the last records made, whether logged or not, under g_m_ring, a leaf lock.
// A record is built aside and copied in whole: threads that record at once, or a ring that
// wraps under a slow writer, never share a half-written slot.
pthread_mutex_t g_m_ring = PTHREAD_MUTEX_INITIALIZER;
BDS_EventRecord g_s_ring[BDS_EVENT_RING_SIZE];
unsigned g_u_ringNext;
std::atomic<int> g_i_eventMask{0};

// The writer's queue, path and progress, all under g_m_log, a leaf lock (nothing is taken
// under it). Plain storage with static initialisers only: the detached writer may still wait
// here while the process exits.
pthread_mutex_t g_m_log = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_c_queued = PTHREAD_COND_INITIALIZER;
pthread_cond_t g_c_written = PTHREAD_COND_INITIALIZER;
char g_c_logPath[g_z_pathSize];
BDS_EventRecord g_s_queue[BDS_EVENT_QUEUE_SIZE];
unsigned g_u_queueHead;  // next record to write
unsigned g_u_queueCount;
bool g_b_writerStarted;
bool g_b_writerBusy;  // holds a record taken from the queue but not yet in the file
uint32_t g_u_dropped;

// Appends each record in queue order. The file is opened for a run of records and closed
// once the queue is empty, so a finished log is complete on disk and a new path is taken up.
void* BDS_EventLogWriterThread(void*) {
  FILE* l_file = nullptr;
  char l_openPath[g_z_pathSize] = "";
  pthread_mutex_lock(&g_m_log);
  for (;;) {
    while (g_u_queueCount == 0) {
      if (l_file) {
        pthread_mutex_unlock(&g_m_log);
        fclose(l_file);
        l_file = nullptr;
        pthread_mutex_lock(&g_m_log);
        continue;
      }
      g_b_writerBusy = false;
      pthread_cond_broadcast(&g_c_written);
      pthread_cond_wait(&g_c_queued, &g_m_log);
    }
    g_b_writerBusy = true;
    BDS_EventRecord l_record = g_s_queue[g_u_queueHead];
    g_u_queueHead = (g_u_queueHead + 1) % BDS_EVENT_QUEUE_SIZE;
    g_u_queueCount--;
    bool l_samePath = strcmp(l_openPath, g_c_logPath) == 0;
    memcpy(l_openPath, g_c_logPath, g_z_pathSize);
    pthread_mutex_unlock(&g_m_log);
    if (l_file && !l_samePath) {
      fclose(l_file);
      l_file = nullptr;
    }
    if (!l_file && l_openPath[0]) l_file = fopen(l_openPath, "a+b");
    if (l_file) fwrite(&l_record, sizeof(l_record), 1, l_file);
    pthread_mutex_lock(&g_m_log);
  }
  return nullptr;
}

void BDS_QueueForLog(const BDS_EventRecord& i_record) {
  pthread_mutex_lock(&g_m_log);
  if (!g_b_writerStarted) {
    g_b_writerStarted =
        BDS_CreateThread(BDS_EventLogWriterThread, g_z_writerStack, nullptr, nullptr) == 0;
  }
  if (!g_b_writerStarted || g_u_queueCount == BDS_EVENT_QUEUE_SIZE) {
    g_u_dropped++;
    pthread_mutex_unlock(&g_m_log);
    BDS_LOG(2, "Event record of type %u dropped: the log writer is behind.\n", i_record.m_words[1]);
    return;
  }
  g_s_queue[(g_u_queueHead + g_u_queueCount) % BDS_EVENT_QUEUE_SIZE] = i_record;
  g_u_queueCount++;
  pthread_cond_signal(&g_c_queued);
  pthread_mutex_unlock(&g_m_log);
}
}  // namespace

void BDS_RecordEvent(int i_type, int i_handle) {
  BDS_EventRecord l_record;
  BDS_BuildEventRecord(i_type, i_handle, &l_record);
  pthread_mutex_lock(&g_m_ring);
  g_s_ring[g_u_ringNext] = l_record;
  g_u_ringNext = (g_u_ringNext + 1) % BDS_EVENT_RING_SIZE;
  pthread_mutex_unlock(&g_m_ring);
  if (i_type & g_i_eventMask) BDS_QueueForLog(l_record);
}

void BDS_SetEventLog(const char* i_path, int i_eventMask) {
  if (i_path && strnlen(i_path, g_z_pathSize) < g_z_pathSize) {
    pthread_mutex_lock(&g_m_log);
    memcpy(g_c_logPath, i_path, strlen(i_path) + 1);
    pthread_mutex_unlock(&g_m_log);
  }
  g_i_eventMask = i_eventMask;
}

void BDS_LastEventRecord(BDS_EventRecord* o_record) {
  pthread_mutex_lock(&g_m_ring);
  *o_record = g_s_ring[(g_u_ringNext + BDS_EVENT_RING_SIZE - 1) % BDS_EVENT_RING_SIZE];
  pthread_mutex_unlock(&g_m_ring);
}

bool BDS_WaitEventLogWritten(uint32_t i_timeoutMs) {
  timespec l_deadline;
  clock_gettime(CLOCK_REALTIME, &l_deadline);
  l_deadline.tv_sec += i_timeoutMs / 1000;
  l_deadline.tv_nsec += static_cast<long>(i_timeoutMs % 1000) * 1000000L;
  if (l_deadline.tv_nsec >= 1000000000L) {
    l_deadline.tv_sec++;
    l_deadline.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&g_m_log);
  bool l_done = true;
  while (g_u_queueCount > 0 || g_b_writerBusy) {
    if (pthread_cond_timedwait(&g_c_written, &g_m_log, &l_deadline) != 0) {
      l_done = g_u_queueCount == 0 && !g_b_writerBusy;
      break;
    }
  }
  pthread_mutex_unlock(&g_m_log);
  return l_done;
}

uint32_t BDS_DroppedEventRecords(void) {
  pthread_mutex_lock(&g_m_log);
  uint32_t l_dropped = g_u_dropped;
  pthread_mutex_unlock(&g_m_log);
  return l_dropped;
}
