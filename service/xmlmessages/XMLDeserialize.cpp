// Reading one received message: parse, check against both schemas of its root, make the object.
#include "XMLMessages.h"

#include "DeviceCommandResponse.h"
#include "DeviceEventResponse.h"
#include "DeviceManagerEventResponse.h"
#include "RequestId.h"
#include "XMLIntText.h"
#include "XMLLog.h"
#include "XPathQuery.h"

#include <libxml/parser.h>

#include <climits>

namespace {

// No network access, no entity substitution and no external subset: a message from the peer
// must not make the parser fetch or expand anything.
const int g_i_parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

// The result alone does not tell whether there is an object: a refused DeviceCommandRequest
// returns false and still sets *o_message, to the failure answer meant for the peer. The caller
// therefore has to look at *o_message in both cases, and owns what it finds there. With bad input
// parameters the function returns before *o_message is reset, so it keeps its old value.
bool XMLMessages::deserialize(const char* i_text, int i_length, XMLObject** o_message) {
  if (!o_message || !i_text || i_length < 1) {
    XML_LOG("XMLMessages::deserialize", "=== ERROR deserialize input parameter error\n");
    return false;
  }
  *o_message = nullptr;
  // Checked before parsing, so an oversized text costs no document tree.
  if (i_length > MAX_MESSAGE_LENGTH) {
    XML_LOG("XMLMessages::deserialize", "=== ERROR deserialize message too long (%d bytes)\n",
            i_length);
    return false;
  }
  xmlDocPtr l_document = xmlReadMemory(i_text, i_length, nullptr, nullptr, g_i_parseOptions);
  // A document type declaration is no part of any message and could declare entities.
  if (!l_document || l_document->intSubset || l_document->extSubset) {
    // xmlFreeDoc accepts null, so this one branch serves both a failed parse and a refused
    // document type.
    xmlFreeDoc(l_document);
    XML_LOG("XMLMessages::deserialize", "=== ERROR xmlParseMemory \n");
    return false;
  }
  std::string l_path;
  std::string l_requestId;
  xmlNodePtr l_root = xmlDocGetRootElement(l_document);
  if (l_root && l_root->type == XML_ELEMENT_NODE) {
    // Path and id are taken before any schema check, so that a message failing validation can
    // still be logged or answered under its own requestId.
    l_path = nodePath(l_root);
    getAttribute(l_root, "requestId", &l_requestId);
  }
  bool l_result = false;
  {
    // The inner block ends the query's life before xmlFreeDoc releases the document it was built
    // on.
    XPathQuery l_query(l_document);
    if (l_path == "/DeviceEventResponse")
      l_result = readEventResponse(l_document, l_query, l_requestId, o_message);
    else if (l_path == "/DeviceCommandRequest")
      l_result = readCommandRequest(l_document, l_query, l_root, l_requestId, o_message);
    else if (l_path == "/DeviceManagerEventResponse")
      l_result = readManagerEventResponse(l_document, l_query, l_requestId, o_message);
    else
      XML_LOG("XMLMessages::deserialize", "=== ERROR deserialize unknown message type.\n");
  }
  xmlFreeDoc(l_document);
  return l_result;
}

// A refused event response is only logged: *o_message stays null and nothing goes back to the
// peer.
bool XMLMessages::readEventResponse(_xmlDoc* i_document, XPathQuery& i_query,
                                    const std::string& i_requestId, XMLObject** o_message) {
  if (!validate(ROOT_EVENT_RESPONSE, STAGE_GENERAL, i_document)) {
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR DeviceEventResponse message not validated (general structure)\n");
  } else if (!validate(ROOT_EVENT_RESPONSE, STAGE_COMPLETE, i_document)) {
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR DeviceEventResponse message not validated (complete description)\n");
  } else {
    // Owned here until it is handed to *o_message; a Return that cannot be read leads to the
    // delete below.
    DeviceEventResponse* l_response = new DeviceEventResponse();
    if (deserializeReturnResponse(i_query, "/DeviceEventResponse", l_response)) {
      *o_message = l_response;
      return true;
    }
    delete l_response;
  }
  if (i_requestId.empty())
    XML_LOG("XMLMessages::deserialize", "=== ERROR deserialize DeviceEventResponse\n");
  else
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR deserialize DeviceEventResponse (requestId=\"%s\")\n", i_requestId.c_str());
  return false;
}

// Unlike the two other readers, this one turns each failure into a DeviceCommandResponse, because
// the sender of a command waits for an answer. The stage that failed picks the reason: a request
// that passes the general schema but not the complete one returns false with RETURN_VALUE_FAILURE,
// FAILURE_REASON_PARAMETER_VALUE_INVALID and the request's own id.
bool XMLMessages::readCommandRequest(_xmlDoc* i_document, XPathQuery& i_query, _xmlNode* i_root,
                                     const std::string& i_requestId, XMLObject** o_message) {
  int l_reason;
  if (!validate(ROOT_COMMAND_REQUEST, STAGE_GENERAL, i_document)) {
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR DeviceCommandRequest message not validated (general structure)\n");
    l_reason = FAILURE_REASON_XML_ERROR;
  } else if (!validate(ROOT_COMMAND_REQUEST, STAGE_COMPLETE, i_document)) {
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR DeviceCommandRequest message not validated (complete description)\n");
    l_reason = FAILURE_REASON_PARAMETER_VALUE_INVALID;
  } else {
    XMLObject* l_command = deserializeDeviceCommandRequest(i_query, i_root);
    if (l_command) {
      *o_message = l_command;
      return true;
    }
    // Both schemas accepted the request, yet no command object could be made from it.
    l_reason = FAILURE_REASON_INTERNAL_ERROR_UNKNOWN;
  }
  DeviceCommandResponse* l_answer = new DeviceCommandResponse();
  l_answer->setReturnValue(RETURN_VALUE_FAILURE);
  l_answer->setFailureReason(l_reason);
  // A request without an id gets a new one, so the answer never carries an empty requestId.
  l_answer->setRequestId(i_requestId.empty() ? newRequestId() : i_requestId);
  XML_LOG("XMLMessages::deserialize",
          "=== ERROR deserialize DeviceCommandRequest (Response to be send: requestId=\"%s\" "
          "Return value=\"%d\" failureReason=\"%d\")\n",
          l_answer->getRequestId().c_str(), l_answer->getReturnValue(),
          l_answer->getFailureReason());
  *o_message = l_answer;
  return false;
}

// Failures are only logged, as for DeviceEventResponse, and leave *o_message null.
bool XMLMessages::readManagerEventResponse(_xmlDoc* i_document, XPathQuery& i_query,
                                           const std::string& i_requestId, XMLObject** o_message) {
  if (!validate(ROOT_DM_EVENT_RESPONSE, STAGE_GENERAL, i_document)) {
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR DeviceManagerEventResponse message not validated (general structure)\n");
  } else if (!validate(ROOT_DM_EVENT_RESPONSE, STAGE_COMPLETE, i_document)) {
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR DeviceManagerEventResponse message not validated (complete description)\n");
  } else {
    *o_message = deserializeDeviceManagerEventResponse(i_query);
    if (*o_message) return true;
  }
  if (i_requestId.empty())
    XML_LOG("XMLMessages::deserialize", "=== ERROR deserialize DeviceManagerEventResponse\n");
  else
    XML_LOG("XMLMessages::deserialize",
            "=== ERROR deserialize DeviceManagerEventResponse (requestId=\"%s\")\n",
            i_requestId.c_str());
  return false;
}

// Fills the part that the response types share: request id, return value and failure reason. The
// setters come after the last check, so on false io_message is unchanged and the caller still has
// to delete it.
bool XMLMessages::deserializeReturnResponse(XPathQuery& i_query, const std::string& i_rootPath,
                                            ReturnResponse* io_message) {
  const xmlNodePtr l_return = i_query.single(i_rootPath + "/Return");
  std::string l_value;
  std::string l_reason;
  if (!getAttribute(l_return, "value", &l_value) ||
      !getAttribute(l_return, "failureReason", &l_reason))
    return false;
  // The message carries names, the object codes; a name absent from either table refuses the whole
  // message.
  const auto l_valueCode = m_returnValueCodes.find(l_value);
  const auto l_reasonCode = m_failureReasonCodes.find(l_reason);
  if (l_valueCode == m_returnValueCodes.end() || l_reasonCode == m_failureReasonCodes.end())
    return false;
  std::string l_requestId;
  if (!getAttribute(i_query.single(i_rootPath), "requestId", &l_requestId)) return false;
  io_message->setRequestId(l_requestId);
  io_message->setReturnValue(l_valueCode->second);
  io_message->setFailureReason(l_reasonCode->second);
  return true;
}

// The number of ConnectResponse elements picks the type: none gives a plain
// DeviceManagerEventResponse, one gives a DeviceManagerEventResponseConnect, two or more give
// null. The caller owns the object returned.
XMLObject* XMLMessages::deserializeDeviceManagerEventResponse(XPathQuery& i_query) {
  const XPathNodes l_connect(i_query.context(), "/DeviceManagerEventResponse/ConnectResponse");
  if (l_connect.count() == 0) {
    DeviceManagerEventResponse* l_response = new DeviceManagerEventResponse();
    if (deserializeReturnResponse(i_query, "/DeviceManagerEventResponse", l_response))
      return l_response;
    delete l_response;
    return nullptr;
  }
  if (l_connect.count() != 1) return nullptr;
  const xmlNodePtr l_node = l_connect.node(0);
  std::string l_apiVersion, l_vendor, l_dmName, l_dmVersion, l_heartBeatText;
  // All five attributes are required. They are read before anything is allocated, so these early
  // returns have nothing to free.
  if (!getAttribute(l_node, "apiVersion", &l_apiVersion) ||
      !getAttribute(l_node, "vendor", &l_vendor) || !getAttribute(l_node, "dmName", &l_dmName) ||
      !getAttribute(l_node, "dmVersion", &l_dmVersion) ||
      !getAttribute(l_node, "heartBeat", &l_heartBeatText))
    return nullptr;
  const int l_heartBeat = leadingDigitsToInt(l_heartBeatText);
  // Accepted values run from 1 to INT_MAX - 1: a result of 0 refuses the message, 1 is taken.
  if (l_heartBeat == INT_MAX || l_heartBeat == INT_MIN || l_heartBeat < 1) return nullptr;
  DeviceManagerEventResponseConnect* l_response = new DeviceManagerEventResponseConnect();
  // The same helper serves the connect answer, whose Return sits directly under the root and not
  // inside ConnectResponse.
  if (!deserializeReturnResponse(i_query, "/DeviceManagerEventResponse", l_response)) {
    delete l_response;
    return nullptr;
  }
  l_response->setApiVersion(l_apiVersion);
  l_response->setVendor(l_vendor);
  l_response->setDmName(l_dmName);
  l_response->setDmVersion(l_dmVersion);
  l_response->setHeartBeat(l_heartBeat);
  return l_response;
}
