// Writing one message: the writer of its type, then the text without its XML declaration.
#include "XMLMessages.h"

#include "XMLLog.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>

namespace {

// Every writer's dump starts with this declaration and a line feed, which are cut off unread.
const int g_i_declarationLength = int(sizeof "<?xml version=\"1.0\" encoding=\"utf-8\"?>" - 1) + 1;

}  // namespace

// Chooses the writer by the message's type and returns its dump in a new std::malloc block, which
// the caller has to release with std::free. *o_text and *o_length are set only on success.
bool XMLMessages::serialize(const XMLObject* i_message, char** o_text, int* o_length) {
  if (!i_message || !o_text || !o_length) return false;
  unsigned char* l_buffer = nullptr;
  int l_size = 0;
  bool l_written = false;
  switch (i_message->getType()) {
    case XML_TYPE_DM_EVENT_REQUEST_CONNECT:
      l_written = serializeConnectRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_DM_EVENT_REQUEST_ARRIVAL:
    case XML_TYPE_COMMAND_RESPONSE_GET_INFORMATION:
      l_written = serializeDeviceInformation(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_DM_EVENT_REQUEST_REMOVAL:
      l_written = serializeRemovalRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_DM_EVENT_REQUEST_PING:
      l_written = serializePingRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_COMMAND_RESPONSE:
    case XML_TYPE_COMMAND_RESPONSE_START_CAPTURE:
    case XML_TYPE_COMMAND_RESPONSE_SUBSCRIBE:
      l_written = serializeDeviceCommandResponse(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_EVENT_REQUEST_CAPTURE_COMPLETE:
      l_written = serializeCaptureCompleteRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_EVENT_REQUEST_DETECTION:
      l_written = serializeDetectionEventRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_EVENT_REQUEST_USER_FEEDBACK:
      l_written = serializeUserFeedbackEventRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_EVENT_REQUEST_QUALITY:
      l_written = serializeQualityEventRequest(i_message, &l_buffer, &l_size);
      break;
    case XML_TYPE_EVENT_REQUEST_BIO_BOUNDING_BOXES:
      l_written = serializeBioBoundingBoxesEventRequest(i_message, &l_buffer, &l_size);
      break;
    default: break;
  }
  char* l_text = nullptr;
  // A type without a case, a failed writer and a dump with nothing after the declaration all leave
  // l_text null and end in the logged refusal below.
  if (l_written && l_size > g_i_declarationLength) {
    // The declaration has 38 characters and the line feed is one more, so a dump of 139 bytes
    // gives a text of 100.
    const size_t l_length = size_t(l_size - g_i_declarationLength);
    // The extra byte holds the terminating zero, which *o_length doesn't count.
    l_text = static_cast<char*>(std::malloc(l_length + 1));
    if (l_text) {
      std::memcpy(l_text, l_buffer + g_i_declarationLength, l_length);
      l_text[l_length] = '\0';
      *o_text = l_text;
      *o_length = int(l_length);
    }
  }
  // The dump is libxml2 memory and goes back through xmlFree; the copy is what lets the caller use
  // plain free. This line is reached after a failed writer too.
  xmlFree(l_buffer);
  if (!l_text) {
    XML_LOG("XMLMessages::serialize", "=== ERROR Serialize message type =  %d \n",
            i_message->getType());
    return false;
  }
  return true;
}
