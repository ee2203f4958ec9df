/*
 * Builds a libxml2 document in memory, checks it and dumps it to a buffer. The root is created
 * detached, attributes and children are hung below it, and finish attaches it before validating
 * and dumping. Failures travel as null nodes and false results, so a caller can chain calls and
 * test the outcome once.
 */
#include "XMLWriter.h"

#include "XMLLog.h"

#include <cstdio>

// The initializers rely on the declaration order in the class: m_rootKind and m_document must be
// set before m_root uses them.
XMLWriter::XMLWriter(XMLMessages& i_codec, const char* i_writer, int i_root)
    : m_codec(i_codec),
      m_writer(i_writer),
      m_rootKind(XMLMessages::Root(i_root)),
      m_document(xmlNewDoc(BAD_CAST "1.0")),
      m_root(m_document ? xmlNewDocNode(m_document, nullptr,
                                        BAD_CAST XMLMessages::rootName(m_rootKind), nullptr)
                        : nullptr) {}

XMLWriter::~XMLWriter() {
  // A root not yet attached is out of reach of xmlFreeDoc; an attached one would be freed twice
  // here. It goes before the document, which its nodes still refer to.
  if (m_root && !m_attached) xmlFreeNode(m_root);
  xmlFreeDoc(m_document);
}

xmlNodePtr XMLWriter::addChild(xmlNodePtr i_parent, const char* i_name) {
  return i_parent ? xmlNewChild(i_parent, nullptr, BAD_CAST i_name, nullptr) : nullptr;
}

bool XMLWriter::setText(xmlNodePtr i_node, const char* i_name, const std::string& i_value) {
  // xmlNewProp does not look for an existing attribute, so each name must be set once per node.
  return i_node && xmlNewProp(i_node, BAD_CAST i_name, BAD_CAST i_value.c_str());
}

bool XMLWriter::setInt(xmlNodePtr i_node, const char* i_name, int i_value) {
  // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, 12 bytes in all.
  char l_text[16];
  std::snprintf(l_text, sizeof l_text, "%d", i_value);
  return setText(i_node, i_name, l_text);
}

bool XMLWriter::setBool(xmlNodePtr i_node, const char* i_name, bool i_value) {
  return setText(i_node, i_name, i_value ? "true" : "false");
}

bool XMLWriter::setCode(xmlNodePtr i_node, const char* i_name,
                        const std::map<int, std::string>& i_texts, int i_code) {
  const auto l_text = i_texts.find(i_code);
  return setText(i_node, i_name, l_text == i_texts.end() ? std::string() : l_text->second);
}

bool XMLWriter::finish(unsigned char** o_buffer, int* o_size) {
  if (!m_root) return false;
  xmlDocSetRootElement(m_document, m_root);
  m_attached = true;
  const char* l_rootName = XMLMessages::rootName(m_rootKind);
  if (!m_codec.validate(m_rootKind, XMLMessages::STAGE_GENERAL, m_document)) {
    // sizeof counts the terminator, so 14 - 1 = 13 characters are skipped and
    // "XMLMessages::serializePingRequest" is logged as "serializePingRequest". The writer's name
    // must start with that prefix.
    XML_LOG(m_writer, "=== ERROR %s : %s message not validated (general structure)\n",
            m_writer + sizeof "XMLMessages::" - 1, l_rootName);
    return false;
  }
  if (!m_codec.validate(m_rootKind, XMLMessages::STAGE_COMPLETE, m_document)) {
    XML_LOG(m_writer, "=== ERROR %s : %s message not validated (complete description)\n",
            m_writer + sizeof "XMLMessages::" - 1, l_rootName);
    return false;
  }
  xmlChar* l_buffer = nullptr;
  int l_size = 0;
  xmlDocDumpFormatMemoryEnc(m_document, &l_buffer, &l_size, "utf-8", 0);
  // The dump returns no status; a null buffer is its sign of failure.
  if (!l_buffer) return false;
  *o_buffer = l_buffer;
  *o_size = l_size;
  return true;
}
