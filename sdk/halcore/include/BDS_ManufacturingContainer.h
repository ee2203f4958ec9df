// The scanner's manufacturing container (container 3) as the open reads it.
#pragma once

#include <stdint.h>

#define MANUFACTURING_CONTAINER_SIZE 56

#define SI_SLAP 0x80
#define SI_TORVA_STD 0x81
#define SI_SLAP_TOOL 0xC3

struct BDS_ManufacturingData {
  uint8_t m_sensorIdentifier;
  uint8_t m_layout;
  uint16_t m_calibrationLength;
  uint16_t m_rawArea[3][4];
  uint16_t m_outputArea[3][4];
  uint8_t m_patternFlags;
  uint8_t m_patternGrey;
  uint8_t m_patternCalibrationLength;
};

void BDS_ParseManufacturingContainer(const unsigned char* i_bytes, BDS_ManufacturingData* o_data);
// Known sensor identifiers mark a manufactured scanner.
bool BDS_IsKnownSensor(uint8_t i_sensorIdentifier);
// The areas must fit the frames the parser accepts and the live buffer they are copied to.
bool BDS_AreasFitBuffers(const BDS_ManufacturingData& i_data);
