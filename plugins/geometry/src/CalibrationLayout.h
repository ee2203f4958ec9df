// Offsets of the calibration block.
#pragma once

enum {
  CALIB_OFF_MAGIC = 0,
  CALIB_OFF_CHECK = 2,
  CALIB_OFF_RECORD1_END = 4,
  CALIB_OFF_RECORD1 = 6,    // type, then length, then payload
  CALIB_RECORD_HEADER = 4,  // 16-bit type and 16-bit payload length
  CALIB_BLACK_HEADER = 4,   // width and height in front of the grid
  CALIB_OFF_PAYLOAD1 = CALIB_OFF_RECORD1 + CALIB_RECORD_HEADER
};
