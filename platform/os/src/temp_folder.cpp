/*
 * Takes the first folder variable that is set and not empty, strips its trailing slashes and
 * copies it out; -1 means no folder was found, -2 that the buffer cannot take it.
 */
#include "BDS_OSTempFolder.h"

#include <stdlib.h>
#include <string.h>

extern "C" int BDS_OS_GetTempFolder(int i_mode, char* o_path, size_t i_size) {
  const char* l_folder = nullptr;
  const char* const l_names[] = {"TMP", "TEMP", "TMPDIR"};
  const size_t l_tried = i_mode == BDS_OS_TEMP_ANY ? 3 : 2;
  for (size_t l_i = 0; l_i < l_tried && !l_folder; ++l_i) {
    const char* l_value = getenv(l_names[l_i]);
    if (l_value && *l_value) l_folder = l_value;
  }
  if (!l_folder && i_mode == BDS_OS_TEMP_ANY) l_folder = "/tmp";
  if (!l_folder) return -1;
  size_t l_len = strlen(l_folder);
  while (l_len > 1 && l_folder[l_len - 1] == '/') --l_len;
  // A length equal to i_size fails too: the terminator needs one more byte.
  if (!o_path || l_len >= i_size) return -2;
  memcpy(o_path, l_folder, l_len);
  o_path[l_len] = '\0';
  return 0;
}
