#include "BDS_Information.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "information_table.h"

BDS_API int BDS_GetInformationDescription(int i_informationType, int i_informationCode,
                                          const char** o_text) {
  BDS_LOG(1, "Entering BDS_GetInformationDescription for code %d of type %d.\n", i_informationType,
          i_informationCode);
  if (i_informationType < 0 || i_informationType >= BDS_INFORMATION_TYPES) {
    BDS_LOG(1, "Exiting BDS_GetInformationDescription: i_i_informationType incorrect.\n");
    return RC_INVALID_INFORMATION_TYPE;
  }
  const char* l_text = nullptr;
  for (size_t l_i = 0; l_i < g_n_informationEntries && !l_text; ++l_i) {
    if (g_t_informationTable[l_i].m_code == i_informationCode)
      l_text = g_t_informationTable[l_i].m_texts[i_informationType];
  }
  if (o_text) *o_text = l_text;
  if (!l_text) {
    BDS_LOG(1, "Exiting BDS_GetInformationDescription: i_i_informationCode incorrect.\n");
    return RC_INVALID_INFORMATION_CODE;
  }
  return RC_OK;
}
