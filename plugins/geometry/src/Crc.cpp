// CRC-16/XMODEM and CRC-8 with 256-entry tables generated from their polynomials at compile time.
#include "Crc.h"

#include <array>
#include <cstdint>

namespace {

// Computes both checksums with one table lookup per byte. Each table entry is the result of
// shifting one byte value through the polynomial eight times. The running value comes from the
// caller, so data can be checked in pieces: Crc16 continues from io_high and io_low, Crc8 from
// i_init.
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> l_t{};
  for (unsigned l_i = 0; l_i < 256; ++l_i) {
    uint16_t l_v = (uint16_t)(l_i << 8);
    for (int l_b = 0; l_b < 8; ++l_b)
      l_v = (uint16_t)((l_v & 0x8000) ? ((l_v << 1) ^ 0x1021) : (l_v << 1));
    l_t[l_i] = l_v;
  }
  return l_t;
}

constexpr std::array<uint8_t, 256> MakeCrc8Table() {
  std::array<uint8_t, 256> l_t{};
  for (unsigned l_i = 0; l_i < 256; ++l_i) {
    uint8_t l_v = (uint8_t)l_i;
    for (int l_b = 0; l_b < 8; ++l_b)
      l_v = (uint8_t)((l_v & 0x80) ? ((l_v << 1) ^ 0x07) : (l_v << 1));
    l_t[l_i] = l_v;
  }
  return l_t;
}

constexpr std::array<uint16_t, 256> g_a_crc16Table = MakeCrc16Table();
constexpr std::array<uint8_t, 256> g_a_crc8Table = MakeCrc8Table();

}  // namespace

void Crc16(const unsigned char* i_data, unsigned int i_length, unsigned char* io_high,
           unsigned char* io_low) {
  unsigned char l_high = *io_high;
  unsigned char l_low = *io_low;
  for (unsigned int l_k = 0; l_k < i_length; ++l_k) {
    // From zero, byte 0x01 selects entry 1, which is 0x1021, giving high 0x10 and low 0x21.
    const unsigned l_i = (unsigned)(l_high ^ i_data[l_k]);
    l_high = (unsigned char)((g_a_crc16Table[l_i] >> 8) ^ l_low);
    l_low = (unsigned char)(g_a_crc16Table[l_i] & 0xFF);
  }
  *io_high = l_high;
  *io_low = l_low;
}

int Crc8(const unsigned char* i_data, unsigned int i_length, unsigned char* o_crc,
         unsigned char i_init) {
  // Empty input returns i_init unchanged; from zero, the single byte 0x01 gives 0x07.
  unsigned char l_v = i_init;
  for (unsigned int l_k = 0; l_k < i_length; ++l_k) l_v = g_a_crc8Table[l_v ^ i_data[l_k]];
  *o_crc = l_v;
  return 0;
}
