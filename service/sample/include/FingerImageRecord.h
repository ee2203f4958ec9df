// Finger image data records (ISO/IEC 19794-4:2005) built from 8-bit images in memory.
// Build with createFingerImageRecord, serialise with writeFingerImageRecord, and always
// release with freeFingerImageRecord, whatever the two steps before returned.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of the three functions.
enum {
  FIR_OK = 0,
  FIR_ERR_NULL = -5,          // a required pointer is null, or no view
  FIR_ERR_ALLOC = -6,         // an allocation failed
  FIR_ERR_UNSUPPORTED = -38,  // compression code or target not supported, or a field overflows
  FIR_ERR_INCONSISTENT = -63  // a view's resolution or depth differs from the first view's
};

// Compression codes of the descriptions (not the codes written in the record).
enum {
  FIR_COMPRESSION_NONE = 0,
  FIR_COMPRESSION_WSQ = 2,
  FIR_COMPRESSION_PACKED = 3,
  FIR_COMPRESSION_JPEG = 4,
  FIR_COMPRESSION_JPEG2000 = 5,
  FIR_COMPRESSION_PNG = 6,
  FIR_TARGET_KEEP = 7  // writeFingerImageRecord: keep the record's own compression code
};

// One image per view, filled by the caller.
struct FingerImageDescription {
  uint8_t reserved[2];  // set by the caller, not read by the writer
  uint16_t imageHeight;
  uint16_t imageWidth;
  uint16_t verticalResolution;    // pixels per inch
  uint16_t horizontalResolution;  // pixels per inch
  uint8_t compression;
  uint8_t pixelDepth;
  uint32_t imageDataLength;        // compressed byte count; not read for uncompressed images
  const unsigned char* imageData;  // rows of imageWidth bytes, or the compressed data
};

struct FingerViewDescription {
  uint8_t fingerPosition;
  uint8_t fingerQuality;
  uint8_t impressionType;
};

struct FingerViewRecord {
  uint32_t m_blockLength;  // 14 + data length
  uint8_t m_fingerPosition;
  uint8_t m_viewCount;   // views with the same finger position
  uint8_t m_viewNumber;  // 1-based ordinal among them
  uint8_t m_quality;
  uint8_t m_impressionType;
  uint16_t m_horizontalLineLength;
  uint16_t m_verticalLineLength;
  uint8_t m_reserved;
  unsigned char* m_data;  // owned copy; null when the view has no data
};

struct FingerImageRecord {
  char m_formatIdentifier[4];  // "FIR"
  char m_version[4];           // "010"
  uint64_t m_recordLength;     // 48-bit in the record
  uint16_t m_captureDeviceId;
  uint16_t m_acquisitionLevel;
  uint8_t m_fingerCount;
  uint8_t m_scaleUnits;
  uint16_t m_horizontalScanResolution;
  uint16_t m_verticalScanResolution;
  uint16_t m_horizontalImageResolution;
  uint16_t m_verticalImageResolution;
  uint8_t m_pixelDepth;
  uint8_t m_compression;  // as written in the record
  uint16_t m_reserved;
  int m_viewCount;
  FingerViewRecord** m_views;  // owned
};

// Fills i_record (cleared first) from i_viewCount image and view descriptions, copying the image data.
int createFingerImageRecord(const FingerImageDescription* const* i_images,
                            const FingerViewDescription* const* i_views, int i_viewCount,
                            FingerImageRecord* o_record);

// Writes the record's bytes into a new malloc'd buffer that the caller frees with free().
// i_targetCompression: FIR_TARGET_KEEP, or for an uncompressed record a description code
// whose written value goes into the header (the data are never recompressed).
int writeFingerImageRecord(const FingerImageRecord* i_record, int i_targetCompression,
                           unsigned char** o_buffer, size_t* o_length);

// Releases the views and their data and clears the record.
int freeFingerImageRecord(FingerImageRecord* io_record);
