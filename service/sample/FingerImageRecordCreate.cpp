/*
 * Builds a finger image record in memory from parallel arrays of images and view descriptions.
 * createFingerImageRecord allocates the view array, checks that the images agree, builds one view
 * per image while adding up the lengths, and fills the header last from the first image. Image
 * data is copied, so the inputs need not outlive the call. A failure can leave a partly built
 * record, which the caller releases with freeFingerImageRecord.
 */
#include "FingerImageRecord.h"

#include "FingerImageCodes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Checks every view against the first one and returns its written compression code through o_code.
int checkViews(const FingerImageDescription* const* i_images,
               const FingerViewDescription* const* i_views, int i_viewCount, int* o_code) {
  const FingerImageDescription& l_ref = *i_images[0];
  const int l_code = writtenCompressionCode(l_ref.compression);
  if (l_code < 0) return FIR_ERR_UNSUPPORTED;
  for (int l_i = 0; l_i < i_viewCount; ++l_i) {
    const FingerImageDescription* l_image = i_images[l_i];
    // Checks every pointer before any view is built, because countPosition and buildView
    // dereference the descriptions without testing them.
    if (!l_image || !i_views[l_i]) return FIR_ERR_NULL;
    if (writtenCompressionCode(l_image->compression) != l_code) return FIR_ERR_UNSUPPORTED;
    // The header has a single set of resolutions and one depth for all views, so images that
    // differ cannot share a record.
    if (l_image->horizontalResolution != l_ref.horizontalResolution ||
        l_image->verticalResolution != l_ref.verticalResolution ||
        l_image->pixelDepth != l_ref.pixelDepth)
      return FIR_ERR_INCONSISTENT;
  }
  *o_code = l_code;
  return FIR_OK;
}

// Count of views with the view's finger position, and the view's ordinal among them.
void countPosition(const FingerViewDescription* const* i_views, int i_viewCount, int i_index,
                   int* o_count, int* o_number) {
  // The ordinal starts at 1. For finger positions 1, 2, 1 the view at index 2 gets count 2 and
  // number 2, and the view at index 1 gets 1 and 1.
  int l_count = 0;
  int l_number = 0;
  for (int l_i = 0; l_i < i_viewCount; ++l_i) {
    if (i_views[l_i]->fingerPosition != i_views[i_index]->fingerPosition) continue;
    ++l_count;
    if (l_i <= i_index) ++l_number;
  }
  *o_count = l_count;
  *o_number = l_number;
}

int buildView(const FingerImageDescription& i_image, const FingerViewDescription* const* i_views,
              int i_viewCount, int i_index, int i_code, FingerViewRecord** o_view) {
  // With code 0 the size follows from the dimensions at one byte per pixel, and imageDataLength is
  // not used: 300 x 400 gives 120000 bytes and a block length of 120014. Widening to 64 bits keeps
  // the product from wrapping before the limit is checked.
  const uint64_t l_length = i_code == 0 ? uint64_t(i_image.imageWidth) * i_image.imageHeight
                                        : uint64_t(i_image.imageDataLength);
  // Both counts are single bytes and the block length a 32-bit word in the record.
  int l_count = 0;
  int l_number = 0;
  countPosition(i_views, i_viewCount, i_index, &l_count, &l_number);
  // The ordinal is never above the count, so testing the count covers both bytes.
  if (l_count > 255 || l_length + g_u_viewHeaderLength > UINT32_MAX) return FIR_ERR_UNSUPPORTED;
  if (l_length > 0 && !i_image.imageData) return FIR_ERR_NULL;

  // Zeroed memory leaves m_data null, so the view can be freed even when the allocation of its
  // data fails.
  FingerViewRecord* l_view = static_cast<FingerViewRecord*>(calloc(1, sizeof(FingerViewRecord)));
  if (!l_view) return FIR_ERR_ALLOC;
  *o_view = l_view;  // owned by the record from here, even if the copy below fails
  if (l_length > 0) {
    l_view->m_data = static_cast<unsigned char*>(malloc(l_length));
    if (!l_view->m_data) return FIR_ERR_ALLOC;
    memcpy(l_view->m_data, i_image.imageData, l_length);
  }
  const FingerViewDescription& l_desc = *i_views[i_index];
  l_view->m_blockLength = uint32_t(l_length + g_u_viewHeaderLength);
  l_view->m_fingerPosition = l_desc.fingerPosition;
  l_view->m_viewCount = uint8_t(l_count);
  l_view->m_viewNumber = uint8_t(l_number);
  l_view->m_quality = l_desc.fingerQuality;
  l_view->m_impressionType = l_desc.impressionType;
  l_view->m_horizontalLineLength = i_image.imageWidth;
  l_view->m_verticalLineLength = i_image.imageHeight;
  l_view->m_reserved = 0;
  return FIR_OK;
}

}  // namespace

int createFingerImageRecord(const FingerImageDescription* const* i_images,
                            const FingerViewDescription* const* i_views, int i_viewCount,
                            FingerImageRecord* o_record) {
  if (!o_record) return FIR_ERR_NULL;
  // Cleared first so that freeFingerImageRecord is safe after any failure.
  memset(o_record, 0, sizeof(*o_record));
  if (!i_images || !i_views || !i_images[0] || !i_views[0] || i_viewCount <= 0) return FIR_ERR_NULL;

  // Slots start out null, which lets the free function skip views that were never built. The count
  // is set only once the array exists.
  o_record->m_views =
      static_cast<FingerViewRecord**>(calloc(size_t(i_viewCount), sizeof(FingerViewRecord*)));
  if (!o_record->m_views) return FIR_ERR_ALLOC;
  o_record->m_viewCount = i_viewCount;

  int l_code = 0;
  int l_rc = checkViews(i_images, i_views, i_viewCount, &l_code);
  if (l_rc != FIR_OK) return l_rc;

  uint64_t l_recordLength = g_u_recordHeaderLength;
  int l_fingers = 0;
  for (int l_i = 0; l_i < i_viewCount; ++l_i) {
    l_rc = buildView(*i_images[l_i], i_views, i_viewCount, l_i, l_code, &o_record->m_views[l_i]);
    if (l_rc != FIR_OK) return l_rc;
    l_recordLength += o_record->m_views[l_i]->m_blockLength;
    // Number 1 marks the first view of a finger position, so this counts distinct fingers:
    // positions 1, 2, 1 give 2.
    if (o_record->m_views[l_i]->m_viewNumber == 1) ++l_fingers;
  }
  if (l_fingers > 255 || l_recordLength > g_u_maxRecordLength) return FIR_ERR_UNSUPPORTED;

  const FingerImageDescription& l_ref = *i_images[0];
  // Four bytes take in the terminating zero, which is part of the field.
  memcpy(o_record->m_formatIdentifier, "FIR", 4);
  memcpy(o_record->m_version, "010", 4);
  o_record->m_recordLength = l_recordLength;
  o_record->m_captureDeviceId = 0;
  o_record->m_scaleUnits = 1;  // pixels per inch
  o_record->m_acquisitionLevel = imageAcquisitionLevel(o_record->m_scaleUnits,
                                                       l_ref.horizontalResolution,
                                                       l_ref.verticalResolution, l_ref.pixelDepth);
  o_record->m_fingerCount = uint8_t(l_fingers);
  o_record->m_horizontalScanResolution = l_ref.horizontalResolution;
  o_record->m_verticalScanResolution = l_ref.verticalResolution;
  o_record->m_horizontalImageResolution = l_ref.horizontalResolution;
  o_record->m_verticalImageResolution = l_ref.verticalResolution;
  o_record->m_pixelDepth = l_ref.pixelDepth;
  o_record->m_compression = uint8_t(l_code);
  o_record->m_reserved = 0;
  return FIR_OK;
}
