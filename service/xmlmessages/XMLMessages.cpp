// Construction of the codec: the compiled schemas and their validation contexts.
#include "XMLMessages.h"

#include "XMLLog.h"
#include "XMLSchemaTexts.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace {

// libxml2 would print its own diagnostics to the standard error stream; the codec logs its
// refusals itself.
void ignoreError(void*, xmlErrorPtr) {}

}  // namespace

// xmlInitParser comes first because compiling the schemas already uses libxml2. A schema that
// can't be compiled doesn't stop construction; it is only logged.
XMLMessages::XMLMessages() {
  xmlInitParser();
  compileSchemas();
  fillTables();
}

// The contexts are all freed before the first schema, since a validation context refers to the
// schema it was made from.
XMLMessages::~XMLMessages() {
  for (auto& l_root : m_schemas)
    for (SchemaSlot& l_slot : l_root) {
      xmlSchemaFreeValidCtxt(l_slot.m_context);
      l_slot.m_context = nullptr;
    }
  for (auto& l_root : m_schemas)
    for (SchemaSlot& l_slot : l_root) {
      xmlSchemaFree(l_slot.m_schema);
      l_slot.m_schema = nullptr;
    }
}

// The names stand in the order of the Root values. The rows in schemaText follow the same order,
// so a new root needs the same place in both.
const char* XMLMessages::rootName(Root i_root) {
  static const char* const s_names[ROOT_COUNT] = {
      "DeviceManagerEventResponse", "DeviceCommandRequest", "DeviceEventResponse",
      "DeviceManagerEventRequest",  "DeviceEventRequest",   "DeviceCommandResponse"};
  return s_names[i_root];
}

void XMLMessages::compileSchemas() {
  for (int l_root = 0; l_root < ROOT_COUNT; ++l_root)
    for (int l_stage = 0; l_stage < STAGE_COUNT; ++l_stage) {
      SchemaSlot& l_slot = m_schemas[l_root][l_stage];
      const SchemaText l_text = schemaText(l_root, l_stage == STAGE_COMPLETE);
      xmlSchemaParserCtxtPtr l_parser =
          l_text.m_data ? xmlSchemaNewMemParserCtxt(l_text.m_data, l_text.m_size) : nullptr;
      // A slot whose schema fails at one of these steps gets no context; the loop at the end finds
      // and logs it.
      if (!l_parser) continue;
      xmlSchemaSetParserStructuredErrors(l_parser, ignoreError, nullptr);
      l_slot.m_schema = xmlSchemaParse(l_parser);
      xmlSchemaFreeParserCtxt(l_parser);
      if (!l_slot.m_schema) continue;
      l_slot.m_context = xmlSchemaNewValidCtxt(l_slot.m_schema);
      if (l_slot.m_context)
        xmlSchemaSetValidStructuredErrors(l_slot.m_context, ignoreError, nullptr);
    }
  for (int l_root = 0; l_root < ROOT_COUNT; ++l_root)
    for (int l_stage = 0; l_stage < STAGE_COUNT; ++l_stage)
      if (!m_schemas[l_root][l_stage].m_context)
        XML_LOG("XMLMessages::XMLMessages", "=== ERROR No %s %s XSD\n", rootName(Root(l_root)),
                l_stage == STAGE_GENERAL ? "general structure" : "complete description");
}

// Without a context the stage is skipped and counts as passed. A context holds state during a run,
// so the slot's mutex admits one thread at a time, while other slots stay usable. libxml2 returns
// a positive number for an invalid document and -1 for an internal error; both give false.
bool XMLMessages::validate(Root i_root, Stage i_stage, _xmlDoc* i_document) {
  SchemaSlot& l_slot = m_schemas[i_root][i_stage];
  if (!l_slot.m_context) return true;
  std::lock_guard<std::mutex> l_lock(l_slot.m_mutex);
  return xmlSchemaValidateDoc(l_slot.m_context, i_document) == 0;
}
