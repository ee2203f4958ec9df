// Cuts the Device Manager's XML messages (no length prefix, no declaration) out of one received
// chunk: the text is split at every '<' and '>' and rebuilt tag by tag until the end tag of the
// first element comes. Text between tags becomes a tag of its own and spoils the message; what
// is still open at the end of the chunk is dropped.
#pragma once

#include <string>
#include <vector>

// o_concatenated: a complete message was followed by more text.
std::vector<std::string> cutXmlMessages(const char* i_data, int i_length, bool& o_concatenated);
