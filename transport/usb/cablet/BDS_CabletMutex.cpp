#include "BDS_CabletMutex.h"

#include <mutex>

namespace {
std::mutex g_m_createLock;
// Set once under the creation lock, never freed.
tessel::Mutex* g_p_commandMutex = nullptr;
}  // namespace

tessel::Mutex& BDS_Cablet_CommandMutex() {
  static tessel::Mutex* const l_none = new tessel::Mutex();  // lives for the process
  std::lock_guard<std::mutex> l_lock(g_m_createLock);
  if (!g_p_commandMutex) {
    tessel::Mutex* l_mutex = new tessel::Mutex("Dravik_ILV_Mutex");
    if (*l_mutex)
      g_p_commandMutex = l_mutex;
    else
      delete l_mutex;
  }
  return g_p_commandMutex ? *g_p_commandMutex : *l_none;
}
