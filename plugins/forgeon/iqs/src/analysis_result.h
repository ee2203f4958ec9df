// Little-endian writers into the 360-byte analysis result.
#pragma once

#include <stdint.h>
#include <string.h>

// Shifts pick out the bytes lowest first, so the layout in the block does not depend on the host's
// byte order or on alignment.
inline void IQS_PutU32(unsigned char* o_at, uint32_t i_v) {
  for (int l_i = 0; l_i < 4; ++l_i) o_at[l_i] = (unsigned char)(i_v >> (8 * l_i));
}

inline void IQS_PutInt(unsigned char* o_block, int i_offset, int i_v) {
  IQS_PutU32(o_block + i_offset, (uint32_t)i_v);
}

inline void IQS_PutFloat(unsigned char* o_block, int i_offset, float i_v) {
  uint32_t l_bits;
  memcpy(&l_bits, &i_v, 4);
  IQS_PutU32(o_block + i_offset, l_bits);
}

// The low half goes first and the high half four bytes on, so the field takes eight bytes from the
// offset.
inline void IQS_PutDouble(unsigned char* o_block, int i_offset, double i_v) {
  uint64_t l_bits;
  memcpy(&l_bits, &i_v, 8);
  IQS_PutU32(o_block + i_offset, (uint32_t)l_bits);
  IQS_PutU32(o_block + i_offset + 4, (uint32_t)(l_bits >> 32));
}
