// Little-endian field access for the serialised records of this library.
#pragma once

#include <stdint.h>
#include <string.h>

// Reads and writes fields byte by byte with shifts, so the result depends neither on the host's
// byte order nor on alignment. The caller guarantees that enough bytes are there.
static inline uint16_t GeometryLE_Read16(const unsigned char* i_p) {
  return (uint16_t)(i_p[0] | (i_p[1] << 8));
}

static inline void GeometryLE_Write16(unsigned char* o_p, uint16_t i_v) {
  o_p[0] = (unsigned char)(i_v & 0xFF);
  o_p[1] = (unsigned char)(i_v >> 8);
}

static inline uint32_t GeometryLE_Read32(const unsigned char* i_p) {
  // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
  return (uint32_t)i_p[0] | ((uint32_t)i_p[1] << 8) | ((uint32_t)i_p[2] << 16) |
         ((uint32_t)i_p[3] << 24);
}

static inline void GeometryLE_Write32(unsigned char* o_p, uint32_t i_v) {
  for (int l_i = 0; l_i < 4; ++l_i) o_p[l_i] = (unsigned char)(i_v >> (8 * l_i));
}

static inline double GeometryLE_ReadDouble(const unsigned char* i_p) {
  uint64_t l_bits = 0;
  for (int l_i = 7; l_i >= 0; --l_i) l_bits = (l_bits << 8) | i_p[l_i];
  double l_v;
  // Copying the bits avoids an aliasing cast.
  memcpy(&l_v, &l_bits, sizeof l_v);
  return l_v;
}

static inline void GeometryLE_WriteDouble(unsigned char* o_p, double i_v) {
  uint64_t l_bits;
  memcpy(&l_bits, &i_v, sizeof l_bits);
  for (int l_i = 0; l_i < 8; ++l_i) o_p[l_i] = (unsigned char)(l_bits >> (8 * l_i));
}
