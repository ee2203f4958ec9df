// The video and sample formats the service announces; their sampling modes drive the capture.
#include "DeviceObject.h"

namespace {

const std::vector<VideoFormat>& videoFormatTable() {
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

}  // namespace

void DeviceObject::getVideoFormats(std::vector<VideoFormat>& o_formats) {
  o_formats = videoFormatTable();
}

void DeviceObject::getSampleFormats(std::vector<SampleFormat>& o_formats) {
  o_formats = sampleFormatTable();
}
