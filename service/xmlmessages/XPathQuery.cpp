/*
 * Wraps libxml2's XPath evaluation and string results so that each allocation is released by its
 * owner or right after copying.
 */
#include "XPathQuery.h"

XPathNodes::XPathNodes(xmlXPathContextPtr i_context, const std::string& i_path)
    : m_result(i_context ? xmlXPathEvalExpression(BAD_CAST i_path.c_str(), i_context) : nullptr) {}

XPathNodes::~XPathNodes() { xmlXPathFreeObject(m_result); }

int XPathNodes::count() const {
  // A failed evaluation, a result that is not a node set and an empty selection all count as 0,
  // which keeps node() away from a null table.
  if (!m_result || m_result->type != XPATH_NODESET || !m_result->nodesetval) return 0;
  return m_result->nodesetval->nodeNr;
}

xmlNodePtr XPathNodes::node(int i_index) const {
  return i_index >= 0 && i_index < count() ? m_result->nodesetval->nodeTab[i_index] : nullptr;
}

XPathQuery::XPathQuery(xmlDocPtr i_document) : m_context(xmlXPathNewContext(i_document)) {}

XPathQuery::~XPathQuery() { xmlXPathFreeContext(m_context); }

xmlNodePtr XPathQuery::single(const std::string& i_path) const {
  const XPathNodes l_nodes(m_context, i_path);
  // Two matches give null just as none does. The node belongs to the document and outlives
  // l_nodes.
  return l_nodes.count() == 1 ? l_nodes.node(0) : nullptr;
}

bool getAttribute(xmlNodePtr i_node, const char* i_name, std::string* o_value) {
  xmlChar* l_value = i_node ? xmlGetNoNsProp(i_node, BAD_CAST i_name) : nullptr;
  // o_value keeps its old content here. An attribute that is present but empty returns true.
  if (!l_value) return false;
  o_value->assign(reinterpret_cast<const char*>(l_value));
  xmlFree(l_value);
  return true;
}

std::string nodePath(xmlNodePtr i_node) {
  xmlChar* l_path = xmlGetNodePath(i_node);
  if (!l_path) return std::string();
  const std::string l_text(reinterpret_cast<const char*>(l_path));
  xmlFree(l_path);
  return l_text;
}
