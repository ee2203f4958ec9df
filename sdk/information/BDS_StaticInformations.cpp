/*
 * Keeps ten process-wide words that start at zero and are set by the two note functions; each word
 * is atomic by itself, so a getter running alongside may copy a partly updated set.
 */
#include <atomic>

#include "BDS_SDKInformation.h"

#include "BDS_Halcore.h"

namespace {
std::atomic<uint32_t> g_u_staticWords[10];
}

void BDS_NoteInterfaceTaken(void) {
  const struct {
    int m_word;
    uint32_t m_value;
  } l_words[] = {{0, 12}, {4, 0}, {5, 2}, {6, 5}, {7, 4}, {8, 4}, {9, 4}};
  for (const auto& l_word : l_words) g_u_staticWords[l_word.m_word] = l_word.m_value;
}

void BDS_NoteArtificialUniformity(void) { g_u_staticWords[2] = 1; }

BDS_API int BDS_GetStaticInformations(BDS_StaticInformations* o_informations) {
  // As the other information getters: a null output is refused.
  if (!o_informations) return RC_INVALID_DEVICE_HANDLE;
  for (int i = 0; i < 10; i++) o_informations->m_words[i] = g_u_staticWords[i];
  return RC_OK;
}
