// Thread start with a stack that is never below 1 MiB, whatever size the caller names.
#pragma once

#include <pthread.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BDS_OS_MIN_STACK_SIZE ((size_t)1024 * 1024)

typedef void* (*BDS_OS_ThreadBody)(void* io_argument);

// Starts i_body(io_argument) with a stack of at least BDS_OS_MIN_STACK_SIZE bytes (larger
// requests are kept). With o_thread the thread is joinable and its id written there; without,
// it is detached. 0 on success, else an errno value.
int BDS_OS_CreateThread(BDS_OS_ThreadBody i_body, size_t i_stackSize, void* io_argument,
                        pthread_t* o_thread);

#ifdef __cplusplus
}
#endif
