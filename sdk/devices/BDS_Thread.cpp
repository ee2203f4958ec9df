#include "BDS_Devices.h"

namespace {
// Stack sizes of the device side are minimums; no thread gets less than this.
const size_t g_z_minimumStack = 1024 * 1024;
}  // namespace

int BDS_CreateThread(BDS_ThreadRoutine i_routine, size_t i_stackSize, void* i_argument,
                     pthread_t* o_thread) {
  pthread_attr_t l_attributes;
  if (pthread_attr_init(&l_attributes) != 0) return -1;
  pthread_attr_setstacksize(&l_attributes,
                            i_stackSize < g_z_minimumStack ? g_z_minimumStack : i_stackSize);
  if (!o_thread) pthread_attr_setdetachstate(&l_attributes, PTHREAD_CREATE_DETACHED);
  pthread_t l_thread;
  int l_result = pthread_create(&l_thread, &l_attributes, i_routine, i_argument);
  pthread_attr_destroy(&l_attributes);
  if (l_result != 0) return -1;
  if (o_thread) *o_thread = l_thread;
  return 0;
}
