// The service's XML configuration file, shared by TrelmService and TrelmConfig.
#pragma once

#include <string>

typedef struct _xmlDoc xmlDoc;

class ConfigManager {
 public:
  // Parses i_fileName at once; on failure prints one error line and keeps no document, after
  // which every call fails. i_fileName is not copied: it must outlive the object.
  explicit ConfigManager(const char* i_fileName);
  virtual ~ConfigManager();
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  // Reads attribute i_name (no namespace) of the first element that i_path selects into
  // o_value; false, with o_value unchanged, when there is no such element or attribute.
  bool getAttribute(const char* i_path, const char* i_name, std::string& o_value) const;
  // Sets or adds attribute i_name of the first element that i_path selects.
  bool setAttribute(const char* i_path, const char* i_name, const char* i_value);
  // Writes the document, indented, back to the file name; true when bytes were written.
  bool save() const;

 private:
  const char* m_fileName;
  xmlDoc* m_document;
};
