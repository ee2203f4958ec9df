// Sizes and code tables of the finger image record shared by its builder and its writer.
#pragma once

#include <cstdint>

constexpr uint64_t g_u_recordHeaderLength = 32;
constexpr uint32_t g_u_viewHeaderLength = 14;
constexpr uint64_t g_u_maxRecordLength = (uint64_t(1) << 48) - 1;  // a 48-bit field

// The code written in the record for a description's compression code, or -1 when unknown.
int writtenCompressionCode(int i_descriptionCode);

// Image acquisition level for the resolutions and depth; i_scaleUnits 1 is pixels per inch,
// 2 pixels per centimetre.
uint16_t imageAcquisitionLevel(int i_scaleUnits, uint16_t i_horizontalResolution,
                               uint16_t i_verticalResolution, uint8_t i_pixelDepth);
