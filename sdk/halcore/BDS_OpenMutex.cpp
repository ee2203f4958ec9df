#include <atomic>
#include <errno.h>
#include <string.h>

#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_OpenClose.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SdkTiming.h"

// The open marker, the outermost lock of the SDK (before "DeviceMutex" and "FifoMutex"). It is
// held from an open to its close, across calls, so it is waited for and released here by hand;
// a plain handle, never closed at exit, as a close may still end on another thread then.
HANDLE g_h_openMutex = 0;

namespace {
// This process holds the marker: a further open is refused before it touches anything.
std::atomic<bool> g_b_openMarkerHeld{false};
}  // namespace

int ObtainOpenMutex(void) {
  if (g_b_openMarkerHeld.exchange(true)) {
    BDS_LOG(1, "Exiting ObtainOpenMutex: openMutex already owned by this process.\n");
    return RC_DEVICE_ALREADY_OPEN;
  }
  g_h_openMutex = CreateMutexWin(0, "Dravik100_OpenMutex");
  if (!g_h_openMutex) {
    BDS_LOG(1, "Exiting ObtainOpenMutex: unable to create openMutex : %s.\n", strerror(errno));
    g_b_openMarkerHeld = false;
    return RC_DEVICE_ALREADY_OPEN;
  }
  uint32_t l_wait = WaitForSingleObject(g_h_openMutex, BDS_Sdk_Times().m_openMutexWaitMs);
  if (l_wait != WAIT_OBJECT_0 && l_wait != WAIT_ABANDONED) {
    BDS_LOG(1,
            "Exiting ObtainOpenMutex: openMutex already owned (device already open in another "
            "process).\n");
    CloseHandle(g_h_openMutex);
    g_h_openMutex = 0;
    g_b_openMarkerHeld = false;
    return RC_DEVICE_ALREADY_OPEN;
  }
  return RC_OK;
}

void ReleaseOpenMutex(void) {
  if (!g_b_openMarkerHeld) return;
  // A close on another thread than the open's cannot release the mutex; closing the process's
  // only handle releases it all the same.
  ReleaseMutex(g_h_openMutex);
  CloseHandle(g_h_openMutex);
  g_h_openMutex = 0;
  g_b_openMarkerHeld = false;
}
