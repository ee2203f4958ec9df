// One document under construction for a writer of the codec: elements and attributes, then the
// two schema checks and the dump. Whatever was built is freed with the writer.
#pragma once

#include "XMLMessages.h"

#include <libxml/tree.h>

#include <map>
#include <string>

class XMLWriter {
 public:
  // i_writer is the writer's full name ("XMLMessages::serialize..."), for the log; i_root the
  // root element and its schemas.
  XMLWriter(XMLMessages& i_codec, const char* i_writer, int i_root);
  ~XMLWriter();
  XMLWriter(const XMLWriter&) = delete;
  XMLWriter& operator=(const XMLWriter&) = delete;

  // The root element; null when it could not be made.
  xmlNodePtr root() const { return m_root; }
  // An empty child element at the end of i_parent's children; null on failure.
  xmlNodePtr addChild(xmlNodePtr i_parent, const char* i_name);

  bool setText(xmlNodePtr i_node, const char* i_name, const std::string& i_value);
  bool setInt(xmlNodePtr i_node, const char* i_name, int i_value);
  bool setBool(xmlNodePtr i_node, const char* i_name, bool i_value);
  // A code without a text is written empty, which the complete description refuses.
  bool setCode(xmlNodePtr i_node, const char* i_name, const std::map<int, std::string>& i_texts,
               int i_code);

  // Attaches the root, checks both schemas (logging a refusal) and dumps the document in UTF-8
  // without indentation into a buffer that the caller frees with xmlFree.
  bool finish(unsigned char** o_buffer, int* o_size);

 private:
  XMLMessages& m_codec;
  const char* m_writer;
  XMLMessages::Root m_rootKind;
  xmlDocPtr m_document;
  xmlNodePtr m_root;
  bool m_attached = false;
};
