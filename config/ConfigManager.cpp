#include "ConfigManager.h"

#include "BDS_OSFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <sys/stat.h>

#include <cstdio>

namespace {

const mode_t g_u_newFileMode = 0644;

// XPath syntax errors are the caller's false result, not a message on stderr.
void ignoreXmlError(void*, xmlErrorPtr) {}

// Runs i_use on the first node that i_path selects when it is an element; false otherwise.
template <typename F>
bool withFirstElement(xmlDoc* i_document, const char* i_path, F i_use) {
  if (!i_document || !i_path) return false;
  xmlXPathContextPtr l_context = xmlXPathNewContext(i_document);
  if (!l_context) return false;
  l_context->error = ignoreXmlError;
  bool l_done = false;
  xmlXPathObjectPtr l_result =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(i_path), l_context);
  if (l_result && l_result->type == XPATH_NODESET && l_result->nodesetval &&
      l_result->nodesetval->nodeNr > 0) {
    xmlNodePtr l_node = l_result->nodesetval->nodeTab[0];
    if (l_node && l_node->type == XML_ELEMENT_NODE) l_done = i_use(l_node);
  }
  xmlXPathFreeObject(l_result);
  xmlXPathFreeContext(l_context);
  return l_done;
}

}  // namespace

ConfigManager::ConfigManager(const char* i_fileName) : m_fileName(i_fileName), m_document(nullptr) {
  if (!m_fileName) return;
  xmlInitParser();
  // No network access and no entity expansion: the file is outside input.
  m_document =
      xmlReadFile(m_fileName, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!m_document) printf("=== ERROR No configuration file : %s \n", m_fileName);
}

ConfigManager::~ConfigManager() {
  if (m_document) xmlFreeDoc(m_document);
}

bool ConfigManager::getAttribute(const char* i_path, const char* i_name,
                                 std::string& o_value) const {
  if (!i_name) return false;
  return withFirstElement(m_document, i_path, [&](xmlNodePtr i_element) {
    xmlChar* l_value = xmlGetNoNsProp(i_element, reinterpret_cast<const xmlChar*>(i_name));
    if (!l_value) return false;
    o_value = reinterpret_cast<const char*>(l_value);
    xmlFree(l_value);
    return true;
  });
}

bool ConfigManager::setAttribute(const char* i_path, const char* i_name, const char* i_value) {
  if (!i_name || !i_value) return false;
  return withFirstElement(m_document, i_path, [&](xmlNodePtr i_element) {
    return xmlSetProp(i_element, reinterpret_cast<const xmlChar*>(i_name),
                      reinterpret_cast<const xmlChar*>(i_value)) != nullptr;
  });
}

bool ConfigManager::save() const {
  if (!m_document || !m_fileName) return false;
  xmlChar* l_text = nullptr;
  int l_size = 0;
  xmlDocDumpFormatMemory(m_document, &l_text, &l_size, 1);
  if (!l_text) return false;
  // Written whole and renamed over the old file, keeping its permissions, so that a failed
  // save never leaves the service a truncated configuration.
  struct stat l_old;
  const mode_t l_mode = stat(m_fileName, &l_old) == 0 ? (l_old.st_mode & 07777) : g_u_newFileMode;
  const bool l_saved = l_size > 0 &&
                       BDS_OS_WriteFileWhole(m_fileName, l_text, size_t(l_size), l_mode) == 0;
  xmlFree(l_text);
  return l_saved;
}
