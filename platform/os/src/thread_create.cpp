/*
 * Starts a pthread whose stack is raised to at least the minimum; a step runs only while l_result
 * is 0, so the first error is the one returned.
 */
#include "BDS_OSThread.h"

#include <errno.h>

extern "C" int BDS_OS_CreateThread(BDS_OS_ThreadBody i_body, size_t i_stackSize, void* io_argument,
                                   pthread_t* o_thread) {
  if (!i_body) return EINVAL;
  pthread_attr_t l_attr;
  int l_result = pthread_attr_init(&l_attr);
  if (l_result != 0) return l_result;
  const size_t l_stack = i_stackSize < BDS_OS_MIN_STACK_SIZE ? BDS_OS_MIN_STACK_SIZE : i_stackSize;
  l_result = pthread_attr_setstacksize(&l_attr, l_stack);
  // Without o_thread the caller has no id to join, so the thread is detached.
  if (l_result == 0 && !o_thread)
    l_result = pthread_attr_setdetachstate(&l_attr, PTHREAD_CREATE_DETACHED);
  pthread_t l_thread;
  if (l_result == 0) l_result = pthread_create(&l_thread, &l_attr, i_body, io_argument);
  pthread_attr_destroy(&l_attr);
  if (l_result == 0 && o_thread) *o_thread = l_thread;
  return l_result;
}
