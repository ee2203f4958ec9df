// The 13500-byte calibration block: magic 777, a check byte over record 1, then record 1 (the
// GeometryModel) and record 2 (the reduced black image). Little-endian, written and read byte
// by byte.
#pragma once

#include <stdint.h>

#include "BDS_Image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CALIBRATION_PARAMETERS_SIZE 13500
#define CALIBRATION_PARAMETERS_MAGIC 777
#define CALIBRATION_RECORD_GEOMETRY 1
#define CALIBRATION_RECORD_BLACK_IMAGE 2

// Reader codes.
#define CALIBRATION_ERR_MAGIC (-1)
#define CALIBRATION_ERR_RECORD_LENGTH (-2)
#define CALIBRATION_ERR_TYPE_OR_CHECK (-3)
#define CALIBRATION_ERR_PAYLOAD_LENGTH (-4)
// Writer: a null argument or a record that would not fit the block.
#define CALIBRATION_ERR_ARGUMENT (-5)
#define CALIBRATION_ERR_NO_ROOM (-6)

// Where a reader takes the extent of the check byte from: record 1's own length field
// (Forgeon) or the end field at offset 4 (Orisca).
#define CALIBRATION_CHECK_FROM_LENGTH 0
#define CALIBRATION_CHECK_FROM_END_FIELD 1

// Black-image grid: one byte per block of 32 x 16 pixels, gw = ceil(w / 32), gh = ceil(h / 16).
#define CALIBRATION_BLOCK_WIDTH 32
#define CALIBRATION_BLOCK_HEIGHT 16
void CalibrationParameters_GridSize(uint16_t i_width, uint16_t i_height, uint16_t* o_gw,
                                    uint16_t* o_gh);

// Writing. Init clears the block and writes the magic (the form of a failed fit).
int CalibrationParameters_Init(unsigned char* o_block);
// Writes record 1 (type 1, i_length payload bytes) at offset 6, its end field and check byte.
int CalibrationParameters_WriteGeometry(unsigned char* io_block, const unsigned char* i_payload,
                                        uint16_t i_length);
// Appends record 2 behind record 1; the check byte and end field are not touched.
// CALIBRATION_ERR_NO_ROOM when the grid would not fit inside the block.
int CalibrationParameters_AppendBlackImage(unsigned char* io_block, uint16_t i_width,
                                           uint16_t i_height, const unsigned char* i_grid);

// Reading. Every check runs on the caller's 13500 bytes (i_block->m_data), in the order magic,
// record length, payload length (only 104 is a model), type, check byte.
int CalibrationParameters_CheckGeometry(const unsigned char* i_block, int i_checkFrom,
                                        uint16_t* o_length);
// Forgeon's record-1 reader: on success o_payload gets a malloc'ed copy of the payload (free())
// and its size; on failure it gets nothing (data null, size 0).
int CalibrationParameters_Unpack(const BDS_Buffer* i_block, BDS_Buffer* o_payload);
// Record 2 after the checks of record 1 (end-field extent): width and height (signed 16-bit
// values widened) and the grid. The record must end inside the block
// (CALIBRATION_ERR_RECORD_LENGTH) and hold exactly gw x gh grid bytes for its size
// (CALIBRATION_ERR_PAYLOAD_LENGTH). *o_gridLength gets the grid length; the grid is copied
// into o_grid only when it fits i_gridCapacity.
int CalibrationParameters_ReadBlackImageRecord(const unsigned char* i_block, int* o_width,
                                               int* o_height, unsigned char* o_grid,
                                               unsigned int i_gridCapacity,
                                               unsigned int* o_gridLength);

#ifdef __cplusplus
}
#endif
