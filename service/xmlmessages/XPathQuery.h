// XPath look-ups of absolute paths on one parsed message, and attribute reading.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>

// The nodes one path selects, in document order; freed with the object.
class XPathNodes {
 public:
  XPathNodes(xmlXPathContextPtr i_context, const std::string& i_path);
  ~XPathNodes();
  XPathNodes(const XPathNodes&) = delete;
  XPathNodes& operator=(const XPathNodes&) = delete;

  int count() const;
  xmlNodePtr node(int i_index) const;

 private:
  xmlXPathObjectPtr m_result;
};

class XPathQuery {
 public:
  explicit XPathQuery(xmlDocPtr i_document);
  ~XPathQuery();
  XPathQuery(const XPathQuery&) = delete;
  XPathQuery& operator=(const XPathQuery&) = delete;

  bool isUsable() const { return m_context != nullptr; }
  xmlXPathContextPtr context() const { return m_context; }
  // The node when the path selects exactly one, else null.
  xmlNodePtr single(const std::string& i_path) const;

 private:
  xmlXPathContextPtr m_context;
};

// The attribute's text as the parser gives it; false when the attribute is absent.
bool getAttribute(xmlNodePtr i_node, const char* i_name, std::string* o_value);
// The node's path as libxml2 names it ("/Root/Child"); empty when it has none.
std::string nodePath(xmlNodePtr i_node);
