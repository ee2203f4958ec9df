// Firmware bring-up of a blank or outdated controller: our Intel HEX image, carried in the
// library, is copied to "temp.file" in the temporary folder and loaded record by record into the
// controller's memory while its CPU is held in reset.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "BDS_Usb.h"

#define CYPRESS_CPUCS 0xE600
#define CYPRESS_REQUEST_LOAD 0xA0
#define CYPRESS_REQUEST_EEPROM 0xA2
#define CYPRESS_REQUEST_RENUMERATE 0xA8

// Creates i_path anew (never through a link, never an existing file: an old one is removed
// first), writes i_data and rewinds it; null on failure.
FILE* BDS_Cypress_CreateFirmwareFile(const char* i_path, const unsigned char* i_data,
                                     size_t i_size);
// The same with the embedded firmware image.
FILE* BDS_Cypress_ExtractFirmware(const char* i_path);
// Loads the records of an open HEX file: 0 at the end record (CPU released, file closed and
// kept), -1 without one (file closed and removed, CPU left in reset).
int BDS_Cypress_LoadHexFile(BDS_UsbDevice* i_device, FILE* i_file, const char* i_path);
// 0, or -1 when no temporary folder, no file or no end record.
int BDS_Cypress_DownloadFirmware(BDS_UsbDevice* i_device);
