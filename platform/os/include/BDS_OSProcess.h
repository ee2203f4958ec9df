// The process list, from /proc.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Receives each process with the file name of its executable (the last component of
// /proc/<pid>/exe, or its 15-character command name when that link cannot be read);
// a nonzero result stops the scan.
typedef int (*BDS_OS_ProcessVisitor)(void* io_context, int i_pid, const char* i_exeName);

// 0 after visiting every process (or until the visitor stopped), -1 when /proc cannot be read.
int BDS_OS_ForEachProcess(BDS_OS_ProcessVisitor i_visitor, void* io_context);

// Writes up to i_max ids of the processes whose executable file name contains i_nameContains
// (case-sensitive) to o_pids; the number of such processes (which may exceed i_max), or -1
// when /proc cannot be read.
int BDS_OS_FindProcesses(const char* i_nameContains, int* o_pids, int i_max);

#ifdef __cplusplus
}
#endif
