#include "finger_record_pgm.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace demo {

namespace {

// General header: "FIR\0", version, record length (bytes 8 to 13), ... 32 bytes in all. Each
// view: its length (4 bytes), position, count, number, quality, impression, width and height
// (2 bytes each, at 9 and 11), a reserved byte, then the pixels.
const size_t g_sz_recordHeader = 32;
const size_t g_sz_viewHeader = 14;

uint32_t bigEndian(const dmsim::Bytes& i_bytes, size_t i_at, size_t i_count) {
  uint32_t l_value = 0;
  for (size_t l_i = 0; l_i < i_count; ++l_i) {
    l_value = (l_value << 8) | i_bytes[i_at + l_i];
  }
  return l_value;
}

}  // namespace

std::string writeFirstViewPgm(const dmsim::Bytes& i_record, const std::string& i_path) {
  static const unsigned char kMagic[4] = {'F', 'I', 'R', 0};
  if (i_record.size() < g_sz_recordHeader + g_sz_viewHeader ||
      !std::equal(kMagic, kMagic + 4, i_record.begin())) {
    return "not a finger image record";
  }
  if (i_record[28] != 8 || i_record[29] != 0) {
    return "not 8-bit uncompressed pixels";
  }
  const size_t l_view = g_sz_recordHeader;
  const uint64_t l_width = bigEndian(i_record, l_view + 9, 2);
  const uint64_t l_height = bigEndian(i_record, l_view + 11, 2);
  const uint64_t l_pixels = l_width * l_height;
  if (l_pixels == 0 || bigEndian(i_record, l_view, 4) != g_sz_viewHeader + l_pixels ||
      l_view + g_sz_viewHeader + l_pixels > i_record.size()) {
    return "the first view does not fit its image";
  }
  std::ofstream l_file(i_path, std::ios::binary | std::ios::trunc);
  l_file << "P5\n" << l_width << " " << l_height << "\n255\n";
  l_file.write(reinterpret_cast<const char*>(i_record.data() + l_view + g_sz_viewHeader),
               static_cast<std::streamsize>(l_pixels));
  l_file.close();
  return l_file ? "" : "cannot write " + i_path;
}

}  // namespace demo
