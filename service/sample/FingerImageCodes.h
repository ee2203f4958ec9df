// Code tables of the finger image record shared by its builder and its writer.
#pragma once

#include <cstdint>

// The code written in the record for a description's compression code, or -1 when unknown.
int writtenCompressionCode(int i_descriptionCode);

// Image acquisition level for the resolutions and depth; i_scaleUnits 1 is pixels per inch,
// 2 pixels per centimetre.
uint16_t imageAcquisitionLevel(int i_scaleUnits, uint16_t i_horizontalResolution,
                               uint16_t i_verticalResolution, uint8_t i_pixelDepth);
