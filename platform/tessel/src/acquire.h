// Taking one object without blocking, shared by the creation of an owned mutex and the waits.
#pragma once

#include "object_table.h"

namespace tessel {

enum class Take { Taken, TakenAbandoned, NotYet, Busy, Failed };

// Requires the table lock. Consumes an auto-reset event; takes (or re-enters) a mutex.
// Busy: only another process holds the mutex, so the caller must poll its lock file.
Take tryTake(Object& io_object, uint64_t i_thread);

// Requires the table lock: drops this process's lock-file hold of a mutex.
void releaseFileLock(Object& io_mutex);

// Requires the table lock: ends an object whose last handle is gone. Its name is free again,
// a mutex's lock file is released and closed, and waiters still on it fail.
void retireObject(Object& io_object);

}  // namespace tessel
