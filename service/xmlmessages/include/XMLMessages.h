// The service's codec of Device Manager messages: text in, message object out, and back.
// Every message, received or sent, must pass two schemas of its root element: the general
// structure (elements, attribute names, required uses), then the complete description (types,
// patterns, enumerations). One codec serves every thread of the service.
#pragma once

#include "XMLObject.h"

#include <map>
#include <mutex>
#include <string>

struct _xmlDoc;
struct _xmlNode;
struct _xmlSchema;
struct _xmlSchemaValidCtxt;
class XPathQuery;

class XMLWriter;

class XMLMessages {
 public:
  // Longest message text that deserialize reads; a longer one is refused unread.
  static const int MAX_MESSAGE_LENGTH = 1 << 20;

  // Compiles the twelve schemas; one that does not compile is logged and lets every message
  // through its stage.
  XMLMessages();
  virtual ~XMLMessages();
  XMLMessages(const XMLMessages&) = delete;
  XMLMessages& operator=(const XMLMessages&) = delete;

  // Reads exactly i_length bytes as one message.
  // true: *o_message is a new DeviceManagerEventResponse (10, 11), command (21..29) or
  //   DeviceEventResponse (50), owned by the caller.
  // false with *o_message set: a refused command; the object is the DeviceCommandResponse
  //   (30) to send back, owned by the caller.
  // false with *o_message null: anything else that could not be read.
  // false with *o_message untouched: null arguments or a length below 1.
  // A text longer than MAX_MESSAGE_LENGTH is not parsed: false with *o_message null.
  bool deserialize(const char* i_text, int i_length, XMLObject** o_message);

  // Writes a message of a sent type as text without the XML declaration, in a new buffer from
  // malloc() with a terminating NUL; *o_length counts the characters before it. On false the
  // outputs are untouched and nothing may be sent.
  bool serialize(const XMLObject* i_message, char** o_text, int* o_length);

 private:
  enum Root {
    ROOT_DM_EVENT_RESPONSE,
    ROOT_COMMAND_REQUEST,
    ROOT_EVENT_RESPONSE,
    ROOT_DM_EVENT_REQUEST,
    ROOT_EVENT_REQUEST,
    ROOT_COMMAND_RESPONSE,
    ROOT_COUNT
  };
  enum Stage { STAGE_GENERAL, STAGE_COMPLETE, STAGE_COUNT };

  // A validation context is not reentrant: one thread at a time uses it.
  struct SchemaSlot {
    _xmlSchema* m_schema = nullptr;
    _xmlSchemaValidCtxt* m_context = nullptr;
    std::mutex m_mutex;
  };

  friend class XMLWriter;

  static const char* rootName(Root i_root);
  void compileSchemas();
  void fillTables();
  // A missing context counts as passed.
  bool validate(Root i_root, Stage i_stage, _xmlDoc* i_document);

  // Readers of deserialize: each returns a new object or null.
  XMLObject* deserializeDeviceCommandRequest(XPathQuery& i_query, _xmlNode* i_root);
  XMLObject* deserializeStartCapture(XPathQuery& i_query);
  XMLObject* deserializeSubscribe(XPathQuery& i_query);
  XMLObject* deserializeSetCaptureParameters(XPathQuery& i_query);
  XMLObject* deserializeSetLedsState(XPathQuery& i_query);
  XMLObject* deserializeSetBuzzer(XPathQuery& i_query);
  XMLObject* deserializeDeviceManagerEventResponse(XPathQuery& i_query);
  bool deserializeRequestId(XPathQuery& i_query, XMLObject* io_message);
  bool deserializeReturnResponse(XPathQuery& i_query, const std::string& i_rootPath,
                                 ReturnResponse* io_message);
  // The three received roots, from both schema checks to the object.
  bool readEventResponse(_xmlDoc* i_document, XPathQuery& i_query, const std::string& i_requestId,
                         XMLObject** o_message);
  bool readCommandRequest(_xmlDoc* i_document, XPathQuery& i_query, _xmlNode* i_root,
                          const std::string& i_requestId, XMLObject** o_message);
  bool readManagerEventResponse(_xmlDoc* i_document, XPathQuery& i_query,
                                const std::string& i_requestId, XMLObject** o_message);

  // Writers of serialize: each yields libxml2's text buffer, with the XML declaration.
  bool serializeConnectRequest(const XMLObject* i_message, unsigned char** o_buffer, int* o_size);
  bool serializeDeviceInformation(const XMLObject* i_message, unsigned char** o_buffer,
                                  int* o_size);
  bool serializeRemovalRequest(const XMLObject* i_message, unsigned char** o_buffer, int* o_size);
  bool serializePingRequest(const XMLObject* i_message, unsigned char** o_buffer, int* o_size);
  bool serializeDeviceCommandResponse(const XMLObject* i_message, unsigned char** o_buffer,
                                      int* o_size);
  bool serializeCaptureCompleteRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                       int* o_size);
  bool serializeDetectionEventRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                      int* o_size);
  bool serializeUserFeedbackEventRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                         int* o_size);
  bool serializeQualityEventRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                    int* o_size);
  bool serializeBioBoundingBoxesEventRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                             int* o_size);

  std::map<std::string, int> m_returnValueCodes;
  std::map<int, std::string> m_returnValueTexts;
  std::map<std::string, int> m_failureReasonCodes;
  std::map<int, std::string> m_failureReasonTexts;
  std::map<std::string, int> m_positionCodes;
  std::map<int, std::string> m_positionTexts;
  std::map<int, std::string> m_modalityTexts;
  std::map<int, std::string> m_sizeTexts;
  std::map<int, std::string> m_sampleFormatTexts;
  std::map<int, std::string> m_actionTexts;
  std::map<std::string, int> m_colourCodes;

  SchemaSlot m_schemas[ROOT_COUNT][STAGE_COUNT];
};
