/*
 * Walks the numeric entries of /proc, finds an executable name for each and hands both to a
 * visitor. The search by name is itself such a visitor, which collects ids in a Search passed as
 * the context. The list is no snapshot: processes may start or end during the walk, and one that
 * shows no name any more is skipped.
 */
#include "BDS_OSProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// Accepts digits only, which filters out entries such as "self" and "meminfo".
bool pidOf(const char* i_entry, int* o_pid) {
  long l_pid = 0;
  for (const char* l_c = i_entry; *l_c; ++l_c) {
    // The bound is tested before multiplying, so l_pid is at most 214748364 here and only the last
    // digit can pass INT_MAX. With a 64-bit long, 2147483648 gets through the loop and is refused
    // by the final test.
    if (*l_c < '0' || *l_c > '9' || l_pid > INT_MAX / 10) return false;
    l_pid = l_pid * 10 + (*l_c - '0');
  }
  *o_pid = static_cast<int>(l_pid);
  return *i_entry != '\0' && l_pid <= INT_MAX;
}

// The executable's file name; false when the process is gone or shows neither source.
bool exeName(int i_pid, char* o_name, size_t i_size) {
  char l_path[64];
  char l_target[PATH_MAX + 1];
  snprintf(l_path, sizeof l_path, "/proc/%d/exe", i_pid);
  // readlink() adds no terminating zero; the spare byte leaves room for it.
  const ssize_t l_len = readlink(l_path, l_target, sizeof l_target - 1);
  if (l_len > 0) {
    l_target[l_len] = '\0';
    // Linux appends this mark to the link once the executable's file has been removed, for
    // instance by an update. Without the cut the visitor would get "app (deleted)" instead of
    // "app".
    static const char g_s_deleted[] = " (deleted)";
    const size_t l_mark = sizeof g_s_deleted - 1;
    if (static_cast<size_t>(l_len) > l_mark &&
        strcmp(l_target + l_len - l_mark, g_s_deleted) == 0) {
      l_target[l_len - l_mark] = '\0';
    }
    const char* l_slash = strrchr(l_target, '/');
    const char* l_file = l_slash ? l_slash + 1 : l_target;
    const size_t l_fileLen = strnlen(l_file, i_size - 1);  // a file name fits NAME_MAX
    memcpy(o_name, l_file, l_fileLen);
    o_name[l_fileLen] = '\0';
    return true;
  }
  // Other users' processes and kernel threads: the command name is all /proc shows.
  snprintf(l_path, sizeof l_path, "/proc/%d/comm", i_pid);
  const int l_fd = open(l_path, O_RDONLY | O_CLOEXEC);
  if (l_fd < 0) return false;
  const ssize_t l_got = read(l_fd, o_name, i_size - 1);
  close(l_fd);
  if (l_got <= 0) return false;
  o_name[l_got] = '\0';
  // The kernel ends the command name with a line feed, which would otherwise become part of the
  // name.
  o_name[strcspn(o_name, "\n")] = '\0';
  return true;
}

}  // namespace

namespace {

struct Search {
  const char* m_nameContains;
  int* m_pids;
  int m_max;
  int m_found;
};

int collectMatch(void* io_search, int i_pid, const char* i_exeName) {
  Search* l_search = static_cast<Search*>(io_search);
  if (!strstr(i_exeName, l_search->m_nameContains)) return 0;
  // Counting goes on when the array is full: with room for 2 and 5 matches, two ids are stored and
  // 5 is returned. With i_max 0 nothing is stored, so o_pids may be null.
  if (l_search->m_found < l_search->m_max) l_search->m_pids[l_search->m_found] = i_pid;
  ++l_search->m_found;
  return 0;
}

}  // namespace

extern "C" int BDS_OS_FindProcesses(const char* i_nameContains, int* o_pids, int i_max) {
  if (!i_nameContains || (!o_pids && i_max > 0)) return -1;
  Search l_search{i_nameContains, o_pids, i_max < 0 ? 0 : i_max, 0};
  return BDS_OS_ForEachProcess(collectMatch, &l_search) == 0 ? l_search.m_found : -1;
}

extern "C" int BDS_OS_ForEachProcess(BDS_OS_ProcessVisitor i_visitor, void* io_context) {
  if (!i_visitor) return -1;
  DIR* l_proc = opendir("/proc");
  if (!l_proc) return -1;
  while (const struct dirent* l_entry = readdir(l_proc)) {
    int l_pid = 0;
    char l_name[NAME_MAX + 1];
    if (!pidOf(l_entry->d_name, &l_pid) || !exeName(l_pid, l_name, sizeof l_name)) continue;
    // l_name is overwritten for the next process, so a visitor must copy a name it keeps. Stopping
    // early still counts as success.
    if (i_visitor(io_context, l_pid, l_name) != 0) break;
  }
  closedir(l_proc);
  return 0;
}
