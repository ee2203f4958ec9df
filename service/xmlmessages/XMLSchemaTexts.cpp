/*
 * Gives access to the linked schema texts as pointer and length. For each root one macro declares
 * the arrays and their sizes, and another builds the root's pair of table entries. The lookup then
 * picks an entry by root and stage.
 */
#include "XMLSchemaTexts.h"

#define XSD_SYMBOLS(name)                                     \
  extern "C" const unsigned char g_xsd_##name##_general[];    \
  extern "C" const unsigned long g_xsd_##name##_general_size; \
  extern "C" const unsigned char g_xsd_##name##_complete[];   \
  extern "C" const unsigned long g_xsd_##name##_complete_size;

XSD_SYMBOLS(DeviceManagerEventResponse)
XSD_SYMBOLS(DeviceCommandRequest)
XSD_SYMBOLS(DeviceEventResponse)
XSD_SYMBOLS(DeviceManagerEventRequest)
XSD_SYMBOLS(DeviceEventRequest)
XSD_SYMBOLS(DeviceCommandResponse)

#define XSD_TEXTS(name)                                                                          \
  {                                                                                              \
    {reinterpret_cast<const char*>(g_xsd_##name##_general), int(g_xsd_##name##_general_size)}, { \
      reinterpret_cast<const char*>(g_xsd_##name##_complete), int(g_xsd_##name##_complete_size)  \
    }                                                                                            \
  }

SchemaText schemaText(int i_root, bool i_complete) {
  // Rows follow the codec's root order and column 0 is the general structure, so (1, true) gives
  // the complete DeviceCommandRequest schema.
  static const SchemaText s_texts[6][2] = {
      XSD_TEXTS(DeviceManagerEventResponse), XSD_TEXTS(DeviceCommandRequest),
      XSD_TEXTS(DeviceEventResponse),        XSD_TEXTS(DeviceManagerEventRequest),
      XSD_TEXTS(DeviceEventRequest),         XSD_TEXTS(DeviceCommandResponse)};
  // compileSchemas takes a null m_data to mean no schema and skips that slot.
  if (i_root < 0 || i_root >= 6) return SchemaText{nullptr, 0};
  return s_texts[i_root][i_complete ? 1 : 0];
}
