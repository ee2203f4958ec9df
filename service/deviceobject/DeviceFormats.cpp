/*
 * Answers format queries from fixed tables and finds the sampling mode that belongs to a format
 * id. The DeviceObject getters hand out copies of the same tables, so an announced format and the
 * mode used for it cannot differ.
 */
#include "DeviceFormats.h"

#include "DeviceObject.h"

const std::vector<VideoFormat>& videoFormatTable() {
  // Built once, at the first call, and kept until the program ends, so the returned reference
  // stays valid for callers.
  static const std::vector<VideoFormat> s_table = {
      {1, MODALITY_FINGERPRINT_SLAP, POSITION_UNKNOWN, SIZE_400_375, "Gray8", "125ppi", 4},
      {2, MODALITY_FINGERPRINT_SLAP, POSITION_UNKNOWN, SIZE_800_750, "Gray8", "250ppi", 2},
      {3, MODALITY_FINGERPRINT_SLAP, POSITION_UNKNOWN, SIZE_1500_1600, "Gray8", "500ppi", 1}};
  return s_table;
}

const std::vector<SampleFormat>& sampleFormatTable() {
  static const std::vector<SampleFormat> s_table = {
      {1, FORMAT_ISO_IEC_19794_4_2005, 1, SIZE_1500_1600, "500ppi", 1}};
  return s_table;
}

// A linear search by id: 2 gives mode 2, while 9 matches no row and falls through to 4.
int liveSamplingMode(int i_videoFormatId) {
  for (const VideoFormat& l_format : videoFormatTable()) {
    if (l_format.m_videoFormatId == i_videoFormatId) {
      return l_format.m_samplingMode;
    }
  }
  return 4;
}

int directSamplingMode(int i_sampleFormatId) {
  for (const SampleFormat& l_format : sampleFormatTable()) {
    if (l_format.m_formatId == i_sampleFormatId) {
      return l_format.m_samplingMode;
    }
  }
  return 1;
}

void DeviceObject::getVideoFormats(std::vector<VideoFormat>& o_formats) const {
  o_formats = videoFormatTable();
}

void DeviceObject::getSampleFormats(std::vector<SampleFormat>& o_formats) const {
  o_formats = sampleFormatTable();
}
