// Helpers of the codec tests: one codec per process, the service log, and xmllint as the
// independent judge of schemas and texts.
#pragma once

#include "XMLMessages.h"

#include <memory>
#include <string>

namespace xmltest {

const std::string kId = "0123abcd-0000-4000-8000-0123456789ab";

XMLMessages& codec();

// The service log written so far, and a fresh start of it.
std::string logText();
void clearLog();

// Exit status of xmllint validating i_text against the schema file of i_root
// ("DeviceCommandRequest") and i_stage ("general" or "complete").
int xmllint(const std::string& i_root, const std::string& i_stage, const std::string& i_text);

// Five groups of 8, 4, 4, 4 and 12 lower-case hexadecimal digits.
bool isFreshId(const std::string& i_id);

struct Read {
  bool m_result = false;
  std::unique_ptr<XMLObject> m_message;
};
Read read(const std::string& i_text);

// The text the codec writes, or "<refused>".
std::string write(const XMLObject& i_message);

}  // namespace xmltest
