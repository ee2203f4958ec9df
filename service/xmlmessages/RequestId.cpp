/*
 * Writes a fresh UUID as 36 lower-case characters plus the closing NUL.
 */
#include "RequestId.h"

#include <uuid/uuid.h>

std::string newRequestId() {
  uuid_t l_uuid;
  uuid_generate(l_uuid);
  char l_text[37];
  uuid_unparse_lower(l_uuid, l_text);
  return std::string(l_text);
}
