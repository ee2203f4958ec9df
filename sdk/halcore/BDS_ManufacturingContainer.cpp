/*
 * Decodes the bytes of the manufacturing container and checks the result. The parse accepts
 * whatever values it finds and reads up to byte 54, so the sensor identifier and area sizes have
 * to be tested before the fields are used.
 */
#include "BDS_ManufacturingContainer.h"

#include "BDS_ProcessData.h"
#include "BDS_SDKAcquisition.h"

namespace {
// Low byte first: 0x2C, 0x01 gives 300.
uint16_t BDS_ReadU16(const unsigned char* i_bytes) {
  return static_cast<uint16_t>(i_bytes[0] | i_bytes[1] << 8);
}

void BDS_ReadArea(const unsigned char* i_bytes, uint16_t* o_area) {
  for (int i = 0; i < 4; i++) o_area[i] = BDS_ReadU16(i_bytes + 2 * i);
}

// Widened before multiplying, because 65535 * 65535 does not fit an int.
bool BDS_AreaFits(const uint16_t* i_area, uint64_t i_limit) {
  return static_cast<uint64_t>(i_area[2]) * i_area[3] <= i_limit;
}
}  // namespace

void BDS_ParseManufacturingContainer(const unsigned char* i_bytes, BDS_ManufacturingData* o_data) {
  o_data->m_sensorIdentifier = i_bytes[0];
  o_data->m_layout = i_bytes[1];
  o_data->m_calibrationLength = BDS_ReadU16(i_bytes + 2);
  for (int l_area = 0; l_area < 3; l_area++) {
    // Each area takes 16 bytes, raw then output: area 1 is read at 20 and 28, and area 2 ends at
    // byte 51.
    BDS_ReadArea(i_bytes + 4 + 16 * l_area, o_data->m_rawArea[l_area]);
    BDS_ReadArea(i_bytes + 12 + 16 * l_area, o_data->m_outputArea[l_area]);
  }
  o_data->m_patternFlags = i_bytes[52];
  o_data->m_patternGrey = i_bytes[53];
  o_data->m_patternCalibrationLength = i_bytes[54];
}

bool BDS_IsKnownSensor(uint8_t i_sensorIdentifier) {
  return i_sensorIdentifier == SI_SLAP || i_sensorIdentifier == SI_TORVA_STD ||
         i_sensorIdentifier == SI_SLAP_TOOL;
}

bool BDS_AreasFitBuffers(const BDS_ManufacturingData& i_data) {
  for (int l_area = 0; l_area < 3; l_area++) {
    if (!BDS_AreaFits(i_data.m_rawArea[l_area], RX_MAX_FRAME_PIXELS)) return false;
    if (!BDS_AreaFits(i_data.m_outputArea[l_area], BDS_LIVE_BUFFER_SIZE)) return false;
  }
  return true;
}
