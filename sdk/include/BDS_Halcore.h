// Halcore's exported BDS_ interface. Each service block below belongs to one SDK module.
#pragma once

#include "BDS_Device.h"
#include "BDS_Export.h"
#include "BDS_Image.h"
#include "BDS_ReturnCodes.h"

// ---- device table, modes and plug-in binding -------------------------------------------------
// Device mode 0 to 3 (taken as one byte); selects the raw area the scanner streams.
BDS_API int BDS_SetDeviceMode(int i_handle, int i_deviceMode);
// Manufacturing service: i_which 1 sets the uniformity output type (*i_value 0 to 2).
BDS_API int BDS_SetMiscParameters(int i_handle, const unsigned char* i_value, int i_which);
// Halcore's own table: type 0, version 12, 47 slots.
BDS_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count);
// Crops a single finger from a full image through Orisca.
BDS_API int BDS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                              unsigned char* o_destination);

// ---- opening and closing -------------------------------------------------------------------
BDS_API int BDS_QuantityOfBiometricDevices(int* o_count);
BDS_API int BDS_OpenBiometricDevice(int i_deviceIndex, int* o_handle, void* i_userContext);
BDS_API int BDS_CloseBiometricDevice(int i_handle);
BDS_API int BDS_CloseUnpluggedDevice(int i_handle);
BDS_API int BDS_OpenAdministrationDevice(int i_deviceIndex, int* o_handle);
BDS_API int BDS_CloseAdministrationDevice(int i_handle);
// Open with the image stream stopped; BDS_StartAcq and BDS_StopAcq run and stop it.
BDS_API int BDS_OpenDeviceStandBy(int i_deviceIndex, int* o_handle, void* i_userContext);
BDS_API int BDS_CloseDeviceStandBy(int i_handle);
BDS_API int BDS_StartAcq(int i_handle);
BDS_API int BDS_StopAcq(int i_handle);
