// The image record of the whole system and the data block passed to the plug-ins.
#pragma once

#include <stdint.h>

#define BDS_IMAGE_MAGIC 0xBEEFBABEu
#define BDS_IMAGE_VERSION 1u
#define BDS_IMAGE_NO_CHECKSUM 0xBEEFBABEu

// Bits of m_processingFlags.
#define BDS_PF_LIVE 0x01u
#define BDS_PF_DIRECT 0x02u
#define BDS_PF_NORMALIZED 0x04u
#define BDS_PF_DETECTED 0x08u
#define BDS_PF_ROLLED 0x10u
#define BDS_PF_BACKGROUND_CANCELLATION 0x20u
#define BDS_PF_FLARE_CANCELLATION 0x40u
#define BDS_PF_SIGNATURE 0x80u

// In memory the pixel pointer is native; the 60-byte file layout is written field by field.
typedef struct BDS_Image {
  uint32_t m_magic;
  uint32_t m_version;
  uint32_t m_width;
  uint32_t m_height;
  uint32_t m_processingFlags;
  unsigned char* m_imageData;
  uint32_t m_imageNumber;
  uint32_t m_checksum;
  unsigned char m_reserved[28];
} BDS_Image;

typedef struct BDS_Buffer {
  int m_size;
  unsigned char* m_data;
} BDS_Buffer;
