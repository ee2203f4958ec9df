// Tessel: logging, named kernel objects and switches shared by Cablet, Halcore and TrelmService.
// One shared library, so that its named-object registry is process-wide.
#pragma once

#include <stdint.h>

#if defined(TESSEL_BUILD)
#define TESSEL_API __attribute__((visibility("default")))
#else
#define TESSEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A handle names an entry of Tessel's object table (index and generation); 0 is no handle.
typedef void* HANDLE;

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// ---- logging -------------------------------------------------------------------------------
// Current level: the highest level configured under any key; callers skip calls above it.
TESSEL_API extern int g_LevelDbg;

// Appends one line (module, time, thread, file:line, function, level, text) to i_logFile when
// the level configured under i_levelKey (for instance "SDK_LogLevel=") is at least i_level.
TESSEL_API int printLog(int i_module, const char* i_logFile, const char* i_levelKey,
                        const char* i_file, int i_line, const char* i_function, int i_level,
                        const char* i_format, ...) __attribute__((format(printf, 8, 9)));

// ---- named objects -------------------------------------------------------------------------
// Named mutex, one object per name across processes; recursive, owned by a thread.
// With i_initialOwner 1 the caller owns it when this call created it. 0 on failure.
TESSEL_API HANDLE CreateMutexWin(int i_initialOwner, const char* i_name);

// Named event of this process: writes its handle to *o_handle (0 on failure). A second create
// of a name returns the existing object.
TESSEL_API void createWindowsEvent(HANDLE* o_handle, int i_initialState, int i_manualReset,
                                   const char* i_name);

// Allocates i_count zeroed handle slots into *o_array.
TESSEL_API void createWindowsEventsArray(HANDLE** o_array, int i_count);
// Creates the named event into slot i_index of i_array; i_flag 1 makes it manual-reset.
TESSEL_API void createWindowsEventMult(int i_index, const char* i_name, int i_flag,
                                       HANDLE* i_array);
// Closes every event of *io_array, frees it and clears the pointer.
TESSEL_API void closeWindowsEventsArray(HANDLE** io_array);
// Closes *io_handle; the caller clears the variable.
TESSEL_API void closeWindowsHandle(HANDLE* io_handle);

// ---- waits on those objects ----------------------------------------------------------------
// WAIT_OBJECT_0, WAIT_ABANDONED (mutex whose owner died: now owned), WAIT_TIMEOUT or WAIT_FAILED.
TESSEL_API uint32_t WaitForSingleObject(HANDLE i_handle, uint32_t i_milliseconds);
// Wait-any (i_waitAll must be 0): WAIT_OBJECT_0 + index of the first signalled object; only
// that object is consumed.
TESSEL_API uint32_t WaitForMultipleObjects(uint32_t i_count, const HANDLE* i_handles, int i_waitAll,
                                           uint32_t i_milliseconds);
TESSEL_API int ReleaseMutex(HANDLE i_mutex);  // 0 when the caller does not own it
TESSEL_API int SetEvent(HANDLE i_event);
TESSEL_API int ResetEvent(HANDLE i_event);
TESSEL_API int CloseHandle(HANDLE i_handle);
TESSEL_API void Sleep(uint32_t i_milliseconds);
// Monotonic milliseconds.
TESSEL_API uint64_t GetTickCount64(void);

// ---- switches ------------------------------------------------------------------------------
// Always writes *o_value: the configured flag of parameter i_number, 0 when not configured.
// Returns 1 when the parameter is configured ("Param<n>=<0..255>" in tessel.ini), else 0.
TESSEL_API int getParamValue(int i_number, unsigned char* o_value);

// Reads the configuration again (it is otherwise read once, when the library loads); for tests.
TESSEL_API void tesselReloadConfig(void);

#ifdef __cplusplus
}
#endif
