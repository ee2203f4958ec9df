// One row per result code: its text in each dictionary, indexed by information type.
#pragma once

#include <stddef.h>

#define BDS_INFORMATION_TYPES 3

struct BDS_InformationEntry {
  int m_code;
  const char* m_texts[BDS_INFORMATION_TYPES];
};

extern const BDS_InformationEntry g_t_informationTable[];
extern const size_t g_n_informationEntries;
