// The scanner's GeometryModel from one raw image of the printed calibration target: a
// homography fitted to the target's crosses, a radial term, and a shift that places the output
// area (centred on the target) inside the raw image.
#pragma once

#include "BDS_Image.h"
#include "GeometryLib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results. With a model: the output area maps inside the raw image; offsets were needed and the
// mapped height fits; the mapped height exceeds the raw height by 0 to 3; by 4 or more.
#define CALIBRATION_MODEL_INSIDE 0
#define CALIBRATION_MODEL_SHIFTED 1
#define CALIBRATION_MODEL_SLIGHTLY_HIGH 2
#define CALIBRATION_MODEL_ERR_TOO_HIGH (-7)
// Without one: a missing or unusable argument; the squares or too few crosses found; the output
// area maps more than 200 pixels outside the raw image.
#define CALIBRATION_MODEL_ERR_ARGUMENT (-1)
#define CALIBRATION_MODEL_ERR_TARGET (-3)
#define CALIBRATION_MODEL_ERR_OUTSIDE (-6)

// Largest output side accepted (the caller's sizes are 16-bit rectangles elsewhere too).
#define CALIBRATION_MAX_OUTPUT_SIDE 65535

// On 0, 1, 2 or -7, o_model->m_data receives a malloc'ed 104-byte model (free()) and m_size
// 104; on the other codes it receives nothing.
int Calibration_ComputeDeviceModel(const BDS_Image* i_raw, unsigned int i_outWidth,
                                   unsigned int i_outHeight, BDS_Buffer* o_model);

// Placement of the output area (0, 0, outWidth, outHeight) of io_model in the raw image of
// i_rawWidth x i_rawHeight: writes the offsets when needed and returns 0, 1, 2, -7 or -6.
int Calibration_PlaceOutputArea(GeometryModel* io_model, int i_rawWidth, int i_rawHeight,
                                unsigned int i_outWidth, unsigned int i_outHeight);

#ifdef __cplusplus
}
#endif
