#include <gtest/gtest.h>

#include <string>

#include "BDS_Information.h"
#include "BDS_ReturnCodes.h"

namespace {

// clang-format off
#define CODE(name) {name, #name}
const struct {
  int m_code;
  const char* m_name;
} kCodes[] = {
    CODE(RC_OK), CODE(RC_INVALID_DEVICE_HANDLE), CODE(RC_INVALID_DEVICE_INDEX),
    CODE(RC_UNKNOWN_DEVICE), CODE(RC_NO_DEVICE_AVAILABLE), CODE(RC_IMAGE_CANNOT_BE_PROCESSED),
    CODE(RC_INVALID_DETECTION_MODE), CODE(RC_INVALID_FINGER_NUMBER), CODE(RC_INVALID_DIRECTION),
    CODE(RC_INVALID_LIVE_ACTION), CODE(RC_INVALID_PROCESS_STATE), CODE(RC_DIRTY_DEVICE),
    CODE(RC_INVALID_SESSION_HANDLE), CODE(RC_INVALID_ACQUISITION_MODE),
    CODE(RC_INVALID_SAMPLING_MODE), CODE(RC_INVALID_LED_STATE), CODE(RC_INVALID_LED_INDEX),
    CODE(RC_AUTOTEST_NOT_PASSED), CODE(RC_INVALID_DEVICE_RESPONSE), CODE(RC_INVALID_SLIPPAGE),
    CODE(RC_PRESENCE_DETECTION_PROBLEM), CODE(RC_ROLLED_FINGER_PROBLEM), CODE(RC_END_ON_TIMEOUT),
    CODE(RC_INVALID_DEVICE_MODE), CODE(RC_INVALID_TIMEOUT), CODE(RC_DEVICE_NOT_MANUFACTURED),
    CODE(RC_INVALID_IMAGE_FILE), CODE(RC_INVALID_IMAGE_MAGIC), CODE(RC_INVALID_IMAGE_VERSION),
    CODE(RC_INVALID_IMAGE_CHECKSUM), CODE(RC_DEVICE_ALREADY_OPEN),
    CODE(RC_INVALID_INFORMATION_TYPE), CODE(RC_INVALID_INFORMATION_CODE),
    CODE(RC_INVALID_ANALYSIS_TYPE), CODE(RC_INVALID_IMAGE_TYPE),
    CODE(RC_INVALID_ANALYSIS_CRITERIA), CODE(RC_DEVICE_NOT_ENUMERATED),
    CODE(RC_UNCALIBRABLE_DEVICE), CODE(RC_INVALID_ACQUISITION_AREA), CODE(RC_SIGNATURE_PROBLEM),
    CODE(RC_STOP_DTPR_BY_USER), CODE(RC_BROKEN_DEVICE), CODE(RC_INVALID_UNIFORMITY_IMAGE_FILE),
    CODE(RC_DEVICE_WAS_UNPLUGGED), CODE(RC_INVALID_BUZZER_FREQUENCY),
    CODE(RC_INVALID_BUZZER_DURATION), CODE(RC_INVALID_DEVICE_TYPE),
    CODE(ERROR_GETINTERFACE_ALREADY_CALLED), CODE(ERROR_GETINTERFACE_NOT_CALLED),
    CODE(ERROR_DLL_UNLOAD), CODE(ERROR_DLL_NOT_FUNCTIONNAL), CODE(ERROR_DLL_TYPE),
    CODE(ERROR_LOADLIBRARY), CODE(ERROR_GETPROCADDRESS), CODE(ERROR_DLL_VERSION),
    CODE(ERROR_UNAVAILABLE_SERVICE), CODE(IE_MEMORY_ERROR_00), CODE(IE_MEMORY_ERROR_10),
    CODE(IE_MEMORY_ERROR_11), CODE(IE_MEMORY_ERROR_20), CODE(IE_MEMORY_ERROR_21),
    CODE(IE_MEMORY_ERROR_22), CODE(IE_MEMORY_ERROR_30), CODE(IE_MEMORY_ERROR_31),
    CODE(IE_BROKEN_DEVICE), CODE(IE_ICS_ERROR_NORMALIZE),
};
// clang-format on
#undef CODE

std::string describe(int i_type, int i_code) {
  const char* l_text = nullptr;
  EXPECT_EQ(RC_OK, BDS_GetInformationDescription(i_type, i_code, &l_text));
  return l_text ? l_text : "<null>";
}

// The French texts are Windows-1252; the expectations below are written in UTF-8.
std::string fromWindows1252(const std::string& i_text) {
  std::string l_utf8;
  for (unsigned char l_byte : i_text) {
    EXPECT_TRUE(l_byte < 0x80 || l_byte >= 0xA0) << "byte " << (int)l_byte;
    if (l_byte < 0x80) {
      l_utf8 += (char)l_byte;
    } else {
      l_utf8 += (char)(0xC0 | l_byte >> 6);
      l_utf8 += (char)(0x80 | (l_byte & 0x3F));
    }
  }
  return l_utf8;
}

TEST(InformationDescription, EveryCodeInEveryDictionary) {
  for (const auto& l_code : kCodes) {
    SCOPED_TRACE(l_code.m_name);
    EXPECT_EQ(l_code.m_name, describe(BDS_INFORMATION_NAME, l_code.m_code));
    EXPECT_FALSE(describe(BDS_INFORMATION_ENGLISH, l_code.m_code).empty());
    // Accents are single bytes: a UTF-8 text would show up as two bytes from 0x80..0xBF.
    const std::string l_french = describe(BDS_INFORMATION_FRENCH, l_code.m_code);
    EXPECT_FALSE(l_french.empty());
    fromWindows1252(l_french);
  }
}

TEST(InformationDescription, TextsAsTheyStand) {
  const struct {
    int m_type, m_code;
    const char* m_text;
  } l_cases[] = {
      {0, 0xF01C, "RC_INVALID_IMAGE_FILE"},
      {1, 0xF01C, "IO error on image file"},
      {2, 0xF01C, "Erreur d'entrée-sortie sur le fichier image"},
      {1, 0, "The service has been correctly executed"},
      {2, 0, "Le service a été exécuté correctement"},
      {2, 0xF003, "Auncun imageur utilisable n'est disponible"},
      {1, 0xF01B, "Device has not be completly manufactured"},
      {2, 0xF01F, "Erreur sur le champ somme de contrôle du fichier image"},
      {2, 0xF020, "L'imageur est déjà ouvert"},
      {2, 0xF017, "Problème avec l'algorithme d'enroulé"},
      {2, 0xFE01,
       "getInterfance n'a pas été appelé ou bien releaseInterface a été appelé entre-temps"},
      {1, 0xF015, "Slippage value must be a percent 0 <= x <= 100"},
      {1, 0xF02C, "IO error on artificial Uniformity image file (maybe Uniformity.dll is missing)"},
      {2, 0xFF00,
       "Le chargement n'a pu s'effectuer à cause d'un problème de chargement de Cablet.dll ou de "
       "Oriska.dll"},
      {1, 0xE101, "ICS normalization error"},
  };
  for (const auto& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_text);
    const std::string l_text = describe(l_case.m_type, l_case.m_code);
    EXPECT_EQ(l_case.m_text, l_case.m_type == 2 ? fromWindows1252(l_text) : l_text);
  }
}

TEST(InformationDescription, UnknownTypeOrCode) {
  const char* const l_sentinel = "untouched";
  for (int l_type : {-1, 3, 1000}) {
    const char* l_text = l_sentinel;
    EXPECT_EQ(RC_INVALID_INFORMATION_TYPE, BDS_GetInformationDescription(l_type, 0xF01C, &l_text));
    EXPECT_EQ(l_sentinel, l_text);
  }
  // 0xE008 is stored as a pending error but has no text.
  for (int l_code : {IE_USB_READ_TIMEOUT, 0xF031, 0xF011, -1, 0x7FFFFFFF}) {
    for (int l_type = 0; l_type < 3; ++l_type) {
      const char* l_text = l_sentinel;
      EXPECT_EQ(RC_INVALID_INFORMATION_CODE,
                BDS_GetInformationDescription(l_type, l_code, &l_text));
      EXPECT_EQ(nullptr, l_text);
    }
  }
}

}  // namespace
