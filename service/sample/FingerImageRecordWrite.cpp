/*
 * Serialises a finger image record into one newly allocated buffer. writeFingerImageRecord settles
 * the compression byte, checks each view while adding up the block lengths, allocates exactly that
 * sum, then writes the header and the views in array order. Cursor does not check bounds, so what
 * is written must match the computed length. On success the caller owns the malloc'ed buffer; on
 * failure the output arguments are left untouched.
 */
#include "FingerImageRecord.h"

#include "FingerImageCodes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Big-endian writer over a buffer whose size was computed beforehand.
struct Cursor {
  unsigned char* m_at;
  void bytes(const void* i_data, size_t i_length) {
    // A view without image data may have a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (i_length == 0) return;
    memcpy(m_at, i_data, i_length);
    m_at += i_length;
  }
  void u8(uint8_t i_value) { *m_at++ = i_value; }
  void u16(uint16_t i_value) {
    u8(uint8_t(i_value >> 8));
    u8(uint8_t(i_value));
  }
  void u32(uint32_t i_value) {
    u16(uint16_t(i_value >> 16));
    u16(uint16_t(i_value));
  }
};

void writeHeader(Cursor& io_out, const FingerImageRecord& i_record, uint64_t i_length,
                 uint8_t i_compression) {
  io_out.bytes(i_record.m_formatIdentifier, 4);
  io_out.bytes(i_record.m_version, 4);
  // The 48-bit length is written as its upper 16 bits and then its lower 32. It is the sum just
  // computed from the views, not the stored m_recordLength.
  io_out.u16(uint16_t(i_length >> 32));
  io_out.u32(uint32_t(i_length));
  io_out.u16(i_record.m_captureDeviceId);
  io_out.u16(i_record.m_acquisitionLevel);
  io_out.u8(i_record.m_fingerCount);
  io_out.u8(i_record.m_scaleUnits);
  io_out.u16(i_record.m_horizontalScanResolution);
  io_out.u16(i_record.m_verticalScanResolution);
  io_out.u16(i_record.m_horizontalImageResolution);
  io_out.u16(i_record.m_verticalImageResolution);
  io_out.u8(i_record.m_pixelDepth);
  io_out.u8(i_compression);
  io_out.u16(i_record.m_reserved);
}

void writeView(Cursor& io_out, const FingerViewRecord& i_view) {
  io_out.u32(i_view.m_blockLength);
  io_out.u8(i_view.m_fingerPosition);
  io_out.u8(i_view.m_viewCount);
  io_out.u8(i_view.m_viewNumber);
  io_out.u8(i_view.m_quality);
  io_out.u8(i_view.m_impressionType);
  io_out.u16(i_view.m_horizontalLineLength);
  io_out.u16(i_view.m_verticalLineLength);
  io_out.u8(i_view.m_reserved);
  // The block length includes the 14 header bytes written above, so 120014 leaves 120000 data
  // bytes. The subtraction is unsigned and relies on the caller having refused shorter blocks.
  io_out.bytes(i_view.m_data, i_view.m_blockLength - g_u_viewHeaderLength);
}

// The compression byte to write, or -1 when the target is refused.
int headerCompression(const FingerImageRecord& i_record, int i_target) {
  if (i_target == FIR_TARGET_KEEP) return i_record.m_compression;
  if (i_record.m_compression != 0) return -1;  // the writer never recompresses
  return writtenCompressionCode(i_target);
}

}  // namespace

int writeFingerImageRecord(const FingerImageRecord* i_record, int i_targetCompression,
                           unsigned char** o_buffer, size_t* o_length) {
  if (!i_record || !o_buffer || !o_length || !i_record->m_views || i_record->m_viewCount <= 0)
    return FIR_ERR_NULL;
  const int l_compression = headerCompression(*i_record, i_targetCompression);
  if (l_compression < 0) return FIR_ERR_UNSUPPORTED;

  uint64_t l_length = g_u_recordHeaderLength;
  for (int l_i = 0; l_i < i_record->m_viewCount; ++l_i) {
    const FingerViewRecord* l_view = i_record->m_views[l_i];
    if (!l_view) return FIR_ERR_NULL;
    // Refuses a block length that would make writeView's subtraction wrap, or that promises data
    // the view does not have.
    if (l_view->m_blockLength < g_u_viewHeaderLength ||
        (l_view->m_blockLength > g_u_viewHeaderLength && !l_view->m_data))
      return FIR_ERR_NULL;
    l_length += l_view->m_blockLength;
  }
  if (l_length > g_u_maxRecordLength) return FIR_ERR_UNSUPPORTED;

  unsigned char* l_buffer = static_cast<unsigned char*>(malloc(size_t(l_length)));
  if (!l_buffer) return FIR_ERR_ALLOC;
  Cursor l_out{l_buffer};
  writeHeader(l_out, *i_record, l_length, uint8_t(l_compression));
  for (int l_i = 0; l_i < i_record->m_viewCount; ++l_i) writeView(l_out, *i_record->m_views[l_i]);
  *o_buffer = l_buffer;
  *o_length = size_t(l_length);
  return FIR_OK;
}
