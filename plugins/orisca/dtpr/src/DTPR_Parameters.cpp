// Detection parameters from the registry; each value is a 32-bit number, clamped into its
// range, with the default when it is missing, unreadable or negative as a signed number.
#include <stdint.h>

#include "BDS_OSIni.h"
#include "BDS_OSRegistry.h"
#include "DTPR_Context.h"

namespace {

const char* const kKey = "SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters";

int readValue(const char* i_name, int i_default, int i_min, int i_max) {
  uint32_t l_value = 0;
  if (BDS_OS_ReadRegistryDword(kKey, i_name, &l_value) != BDS_OS_INI_OK) return i_default;
  const int32_t l_signed = (int32_t)l_value;
  if (l_signed < 0) return i_default;
  return l_signed < i_min ? i_min : l_signed > i_max ? i_max : l_signed;
}

}  // namespace

void DTPR_ReadRegistryParameters(DTPR_Parameters* o_params) {
  o_params->m_presence = readValue("Presence", 1000, 950, 1002);
  o_params->m_stability = readValue("Stability", 15, 3, 100);
  o_params->m_waitStab = readValue("WaitStab", 3, 1, 15);
  o_params->m_wait = readValue("Wait", 4, 1, 20);
  o_params->m_max = readValue("Max", 15, 10, 100);
}

int DTPR_ReadWaitFg(void) { return readValue("WaitFg", 4, 2, 50); }
