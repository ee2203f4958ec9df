// Closing handles.
#include "acquire.h"

using namespace tessel;

// Retires the object only when removeHandle returns it, at its last handle; an unknown handle
// gives 0.
extern "C" TESSEL_API int CloseHandle(HANDLE i_handle) {
  auto l_guard = lockTable();
  bool l_found = false;
  if (ObjectPtr l_last = removeHandle(i_handle, &l_found)) retireObject(*l_last);
  return l_found ? 1 : 0;
}

extern "C" TESSEL_API void closeWindowsHandle(HANDLE* io_handle) {
  if (io_handle) CloseHandle(*io_handle);
}
