// The diagnostics file: one line per call, appended.
#include <stdarg.h>
#include <stdio.h>

#include "BDS_IcsAuxiliary.h"
#include "BDS_IcsSessionData.h"
#include "BDS_OSLog.h"

namespace {

__attribute__((format(printf, 1, 2))) int appendLine(const char* i_format, ...) {
  char l_line[512];
  va_list l_args;
  va_start(l_args, i_format);
  const int l_length = vsnprintf(l_line, sizeof l_line, i_format, l_args);
  va_end(l_args);
  // vsnprintf returns the length the whole text needs, without its terminator, so 511 characters
  // still fit and 512 do not. A longer line is refused with -1 rather than written cut short and
  // without its newline.
  if (l_length < 0 || static_cast<size_t>(l_length) >= sizeof l_line) return -1;
  return BDS_OS_AppendToLogFile(ICS_LOG_FILE, l_line, static_cast<size_t>(l_length));
}

}  // namespace

int BDS_IcsLogErrorCode(int i_code) { return appendLine("Orisca error %d\n", i_code); }

// The checks run from the outside in, so the session and its data are each read only once known to
// be non-null. The last form prints the addresses held in the session data, not what they point
// to.
int BDS_IcsLogSession(const BDS_IcsSession* i_session) {
  if (!i_session) return appendLine("Orisca session (none)\n");
  const IcsSessionData* l_data = static_cast<const IcsSessionData*>(i_session->m_data);
  if (!l_data) return appendLine("Orisca session size %d, no data\n", i_session->m_size);
  return appendLine(
      "Orisca session size %d, data %p: geometry %p, dtpr %p, rolled %p, multiThread %p, "
      "nbFingerDetected %d, rolledInternalStatus %d\n",
      i_session->m_size, i_session->m_data, static_cast<void*>(l_data->m_geometry),
      static_cast<void*>(l_data->m_dtpr), l_data->m_rolled,
      static_cast<void*>(l_data->m_multiThread), l_data->m_nbFingerDetected,
      l_data->m_rolledInternalStatus);
}
