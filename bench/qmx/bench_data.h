// Frames and maps shared by the benchmarks: a 2000 x 3000 raw frame and the maps of a
// scanner-like model for a 1600 x 1500 output.
#pragma once

#include <vector>

#include "GeometryLib.h"
#include "qmx.h"

namespace qmx_bench {

constexpr int kRawW = 2000, kRawH = 3000, kOutW = 1600, kOutH = 1500;

struct Data {
  std::vector<Ipp8u> m_raw;        // kRawW x kRawH, step kRawW
  std::vector<Ipp8u> m_out;        // kOutW x kOutH: a ridge-like grey image
  std::vector<Ipp8u> m_binary;     // kOutW x kOutH: 0 / 255 blobs
  GeometryCorrector* m_corrector;  // maps of the model for the whole raw frame
};

const Data& Get();

}  // namespace qmx_bench
