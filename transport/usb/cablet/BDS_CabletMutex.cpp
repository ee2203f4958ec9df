#include "BDS_CabletMutex.h"

#include <mutex>

namespace {
std::mutex g_m_createLock;
HANDLE g_h_commandMutex = nullptr;
}  // namespace

HANDLE BDS_Cablet_CommandMutex() {
  std::lock_guard<std::mutex> l_lock(g_m_createLock);
  if (!g_h_commandMutex) g_h_commandMutex = CreateMutexWin(0, "Dravik_ILV_Mutex");
  return g_h_commandMutex;
}

int BDS_Cablet_TakeCommandMutex(HANDLE i_mutex, unsigned int i_timeoutMs) {
  if (!i_mutex) return 0;
  const uint32_t l_rc = WaitForSingleObject(i_mutex, i_timeoutMs);
  return (l_rc == WAIT_OBJECT_0 || l_rc == WAIT_ABANDONED) ? 1 : 0;
}
