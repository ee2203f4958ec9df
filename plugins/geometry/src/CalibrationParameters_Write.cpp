// Writing the calibration block: magic, record 1 with its check byte, record 2 behind it.
#include <string.h>

#include "CalibrationLayout.h"
#include "CalibrationParameters.h"
#include "Crc.h"
#include "LittleEndian.h"

// Lays out a calibration block in place, in a fixed order of calls. Init clears it and writes the
// magic, WriteGeometry stores record 1 and its check byte, and AppendBlackImage finds its own
// start from the length stored in record 1, so it has to come last. Grid dimensions round up, so a
// partial block at the right or bottom edge still gets a cell.
void CalibrationParameters_GridSize(uint16_t i_width, uint16_t i_height, uint16_t* o_gw,
                                    uint16_t* o_gh) {
  *o_gw = (uint16_t)(((unsigned)i_width + CALIBRATION_BLOCK_WIDTH - 1) / CALIBRATION_BLOCK_WIDTH);
  *o_gh =
      (uint16_t)(((unsigned)i_height + CALIBRATION_BLOCK_HEIGHT - 1) / CALIBRATION_BLOCK_HEIGHT);
}

int CalibrationParameters_Init(unsigned char* o_block) {
  if (o_block == nullptr) return CALIBRATION_ERR_ARGUMENT;
  memset(o_block, 0, CALIBRATION_PARAMETERS_SIZE);
  GeometryLE_Write16(o_block + CALIB_OFF_MAGIC, CALIBRATION_PARAMETERS_MAGIC);
  return 0;
}

// Replaces record 1. The sum l_end is formed in unsigned, so a large 16-bit length cannot wrap
// before the room test, and nothing is written when that test fails.
int CalibrationParameters_WriteGeometry(unsigned char* io_block, const unsigned char* i_payload,
                                        uint16_t i_length) {
  if (io_block == nullptr || i_payload == nullptr) return CALIBRATION_ERR_ARGUMENT;
  const unsigned l_end = CALIB_OFF_PAYLOAD1 + (unsigned)i_length;
  if (l_end > CALIBRATION_PARAMETERS_SIZE) return CALIBRATION_ERR_NO_ROOM;
  GeometryLE_Write16(io_block + CALIB_OFF_RECORD1, CALIBRATION_RECORD_GEOMETRY);
  GeometryLE_Write16(io_block + CALIB_OFF_RECORD1 + 2, i_length);
  memcpy(io_block + CALIB_OFF_PAYLOAD1, i_payload, i_length);
  GeometryLE_Write16(io_block + CALIB_OFF_RECORD1_END, (uint16_t)l_end);
  unsigned char l_high = 0, l_low = 0;
  // The CRC starts from zero at the end field itself, so that field must be stored first. Only the
  // high byte of the result is kept.
  Crc16(io_block + CALIB_OFF_RECORD1_END, l_end - CALIB_OFF_RECORD1_END, &l_high, &l_low);
  io_block[CALIB_OFF_CHECK] = l_high;
  return 0;
}

int CalibrationParameters_AppendBlackImage(unsigned char* io_block, uint16_t i_width,
                                           uint16_t i_height, const unsigned char* i_grid) {
  if (io_block == nullptr || i_grid == nullptr) return CALIBRATION_ERR_ARGUMENT;
  uint16_t l_gw, l_gh;
  CalibrationParameters_GridSize(i_width, i_height, &l_gw, &l_gh);
  const unsigned l_gridBytes = (unsigned)l_gw * (unsigned)l_gh;
  // Record 2 starts where record 1 ends, outside the range of the check byte, so appending it
  // leaves that byte valid.
  const unsigned l_at = CALIB_OFF_PAYLOAD1 + GeometryLE_Read16(io_block + CALIB_OFF_RECORD1 + 2);
  // The record length field is 16 bits and the record must end inside the block.
  if (l_at + CALIB_RECORD_HEADER + CALIB_BLACK_HEADER + l_gridBytes > CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_NO_ROOM;
  GeometryLE_Write16(io_block + l_at, CALIBRATION_RECORD_BLACK_IMAGE);
  // The length counts the two size fields and the grid, but not the record's own type and length
  // fields.
  GeometryLE_Write16(io_block + l_at + 2, (uint16_t)(l_gridBytes + CALIB_BLACK_HEADER));
  GeometryLE_Write16(io_block + l_at + 4, i_width);
  GeometryLE_Write16(io_block + l_at + 6, i_height);
  memcpy(io_block + l_at + CALIB_RECORD_HEADER + CALIB_BLACK_HEADER, i_grid, l_gridBytes);
  return 0;
}
