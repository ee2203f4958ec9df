// The enumeration's queries of one device.
#pragma once

#include "BDS_Cypress.h"

// 0 with the three version bytes (big-endian); a failure (never 0) when the command could not
// be sent, no answer came, or the device reported an error (its answer's first byte).
int BDS_Cypress_GetFirmwareVersion(CypressDeviceSlot* i_slot, unsigned char o_version[3]);
// 1 when it wrote the boot header into a blank EEPROM, else 0.
int BDS_Cypress_CheckEepromHeader(BDS_UsbDevice* i_device);
