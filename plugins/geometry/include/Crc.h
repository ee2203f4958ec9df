// Table-driven CRCs of the calibration block.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// CRC-16/XMODEM (polynomial 0x1021, not reflected, no final XOR). The running value lives in
// the caller's two bytes, updated in place; start both at 0.
void Crc16(const unsigned char* i_data, unsigned int i_length, unsigned char* io_high,
           unsigned char* io_low);

// CRC-8 (polynomial 0x07, not reflected, no final XOR) from i_init into *o_crc; returns 0.
int Crc8(const unsigned char* i_data, unsigned int i_length, unsigned char* o_crc,
         unsigned char i_init);

#ifdef __cplusplus
}
#endif
