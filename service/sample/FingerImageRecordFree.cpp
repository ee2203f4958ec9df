/*
 * Frees each view's data, the view itself and the array, skipping null slots, then zeroes the
 * record so that a second call finds nothing to free.
 */
#include "FingerImageRecord.h"

#include <cstdlib>
#include <cstring>

int freeFingerImageRecord(FingerImageRecord* io_record) {
  if (!io_record) return FIR_ERR_NULL;
  if (io_record->m_views) {
    for (int l_i = 0; l_i < io_record->m_viewCount; ++l_i) {
      FingerViewRecord* l_view = io_record->m_views[l_i];
      if (!l_view) continue;
      free(l_view->m_data);
      free(l_view);
    }
    free(io_record->m_views);
  }
  memset(io_record, 0, sizeof(*io_record));
  return FIR_OK;
}
