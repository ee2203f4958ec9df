// Halcore's calibration for exploitation: the frame callback that averages raw frames and has
// Orisca compute the session's flat field, the uniformity reference kept in the temporary
// folder and the artificial white image carried as a resource.
#pragma once

#include <stdint.h>

#include "BDS_Device.h"
#include "BDS_Image.h"

// The live callback while a calibration runs. It works on the context of the device's running
// calibration, whatever user context it is handed; -1 when no calibration runs.
int BDS_CalibrateDeviceCallback(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                                unsigned char* o_action, void* i_userContext);

// The reference file at i_width x i_height into *o_image (with its pixels): 0; -1 no file,
// -2 another size, -3 unreadable, -4 bad arguments.
int GetUniformityReferenceImage(int i_width, int i_height, BDS_Image* o_image);
// The artificial image centre-cropped to i_width x i_height into *o_image, also written as the
// reference file: 0; the resource's code, -1 crop failed, -2 not written, -3 bad arguments.
int LoadUniformityImage(int i_width, int i_height, BDS_Image* o_image);
// The embedded artificial image: header copied into *o_image, pixels pointing into the
// library's read-only data (never released). 0, or -1 null, -5 shorter than its header says.
int BDS_LoadUniformityResource(BDS_Image* o_image);
// The same for a .slp file of i_length bytes held in memory.
int BDS_DecodeUniformityResource(const unsigned char* i_bytes, uint64_t i_length,
                                 BDS_Image* o_image);
// Replaces *io_reference by a copy of *i_source and writes it as the reference file.
int UpdateUniformityReference(BDS_Image* io_reference, const BDS_Image* i_source);

// Copies the destination's width x height from the source at (i_top, i_left) into new pixels.
// -1 bad records, -3 no memory, -4 outside the source.
int CropRawImage(const BDS_Image* i_source, BDS_Image* io_destination, int i_top, int i_left);
int CenterCropRawImage(BDS_Image* io_destination, const BDS_Image* i_source);
