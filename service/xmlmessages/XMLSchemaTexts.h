// The twelve schema texts, linked into the program at build time from schemas/*.xsd.
#pragma once

struct SchemaText {
  const char* m_data;
  int m_size;
};

// i_root in the codec's root order, i_complete false for the general structure.
SchemaText schemaText(int i_root, bool i_complete);
