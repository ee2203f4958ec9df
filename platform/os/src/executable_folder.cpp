/*
 * Resolves the link of the running process and cuts the path before its last slash, so
 * /opt/app/run gives /opt/app.
 */
#include "BDS_OSExecutable.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

extern "C" int BDS_OS_GetExecutableFolder(char* o_path, size_t i_size) {
  char l_exe[PATH_MAX + 1];
  const ssize_t l_len = readlink("/proc/self/exe", l_exe, sizeof l_exe);
  if (l_len <= 0 || l_len >= static_cast<ssize_t>(sizeof l_exe)) return -1;  // cut: unusable
  l_exe[l_len] = '\0';
  char* l_slash = strrchr(l_exe, '/');
  if (!l_slash) return -1;
  // A program directly in the root keeps the slash: /run gives "/" with length 1, not an empty
  // text.
  const size_t l_folder = l_slash == l_exe ? 1 : static_cast<size_t>(l_slash - l_exe);
  if (!o_path || l_folder >= i_size) return -2;
  memcpy(o_path, l_exe, l_folder);
  o_path[l_folder] = '\0';
  return 0;
}
