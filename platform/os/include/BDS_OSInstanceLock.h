// The single-instance lock file of a program: its whole content is the decimal id of the
// running instance, without sign, leading zeros or line end. The name may sit in a shared
// temporary folder, so whatever is found there is read without blocking and without following
// a link, and only a small regular file can be a lock.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define BDS_OS_LOCK_NONE 0           // no other instance; a stale or foreign file was removed
#define BDS_OS_LOCK_RUNNING 1        // a live process other than this one holds the lock
#define BDS_OS_LOCK_NO_PROCESSES -1  // the process list could not be read; the file stays

// Looks for a live process other than the caller whose executable file name contains
// i_programName (case-sensitive) and whose id is the whole text of the file at i_path. A file
// that cannot be opened (none, a link, no right) is left alone; one that opens but is no lock
// of a live instance (not a regular file, longer than any id, unreadable, naming nobody) is
// removed as stale.
int BDS_OS_CheckInstanceLock(const char* i_path, const char* i_programName);

#ifdef __cplusplus
}
#endif
