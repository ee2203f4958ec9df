// One frame through Orisca's normalisation entry point (flat field in place, geometry
// correction, sharpening) at the scanner's sizes: a 2000 x 3000 raw frame into the 1600 x 1500
// output area, at factor 1 (direct image) and 4 (live frame).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BDS_IcsEntryPoints.h"
#include "CalibrationParameters.h"
#include "GeometryLib.h"
#include "GlobalUniformity.h"
#include "bench_ratios.h"

namespace {
const int g_i_rawWidth = 2000;
const int g_i_rawHeight = 3000;
const uint16_t g_a_rawArea[4] = {0, 0, g_i_rawWidth, g_i_rawHeight};
const uint16_t g_a_outputArea[4] = {0, 0, 1600, 1500};

// Packs a pure scaling into a parameter block. The matrix leads from output to raw pixels: 1600 *
// 1.25 = 2000 and 1500 * 2.0 = 3000, so the output covers the whole raw frame and output pixel
// (800, 750) falls on raw (1000, 1500). The block is initialised before the geometry is written
// into it.
std::vector<unsigned char> scaleModelBlock() {
  GeometryModel l_model = {};
  l_model.H[0] = 1.25;
  l_model.H[4] = 2.0;
  l_model.H[8] = 1.0;
  l_model.rawWidth = g_i_rawWidth;
  l_model.rawHeight = g_i_rawHeight;
  unsigned char l_packed[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&l_model, l_packed);
  std::vector<unsigned char> l_block(CALIBRATION_PARAMETERS_SIZE, 0);
  CalibrationParameters_Init(l_block.data());
  CalibrationParameters_WriteGeometry(l_block.data(), l_packed, GEOMETRY_MODEL_SIZE);
  return l_block;
}

void normalizeFrame(benchmark::State& io_state) {
  const int l_factor = static_cast<int>(io_state.range(0));
  std::vector<unsigned char> l_block = scaleModelBlock();
  // Only points into l_block, which therefore has to stay alive while the buffer is used.
  BDS_Buffer l_buffer{static_cast<int>(l_block.size()), l_block.data()};
  BDS_IcsSession l_session{};
  BDS_ICS_Open27(&l_session);
  BDS_ICS_OpenMode(&l_session, &l_buffer, g_a_rawArea, g_a_outputArea);
  const size_t l_rawSize = static_cast<size_t>(g_i_rawWidth) * g_i_rawHeight;
  std::vector<unsigned char> l_white(l_rawSize, 230), l_black(l_rawSize, 20), l_frame(l_rawSize);
  // The flat field is global state, not part of the session. This function runs once or more for
  // each factor, so the tables of an earlier run are freed before new ones are computed.
  GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
  GlobalUniformity_Free();
  GlobalUniformity_Compute(l_white.data(), l_black.data(), g_i_rawWidth, g_i_rawHeight,
                           GU_OUTPUT_NONE);
  std::mt19937 l_random(7);
  // Values run from 40 to 229, between the black level of 20 and the white level of 230. The fixed
  // seed gives each run the same frame.
  for (unsigned char& l_pixel : l_frame)
    l_pixel = static_cast<unsigned char>(40 + l_random() % 190);
  // Sized for factor 1; the 400 x 375 pixels of factor 4 fit in as well.
  std::vector<unsigned char> l_work(l_rawSize), l_output(1600 * 1500);
  for (auto _ : io_state) {
    // Restores the raw frame, since the flat field would otherwise be applied again to its own
    // result. This copy of 6,000,000 bytes is part of the measured time at both factors.
    l_work = l_frame;
    BDS_Image l_raw{};
    l_raw.m_width = g_i_rawWidth;
    l_raw.m_height = g_i_rawHeight;
    l_raw.m_imageData = l_work.data();
    BDS_Image l_out{};
    l_out.m_width = 1600;
    l_out.m_height = 1500;
    l_out.m_imageData = l_output.data();
    if (BDS_ICS_NormalizeImage(&l_session, &l_raw, l_factor, &l_out) != 0) {
      io_state.SkipWithError("normalisation failed");
      break;
    }
    benchmark::DoNotOptimize(l_output.data());
  }
  BDS_ICS_Close27(&l_session);
}
BENCHMARK(normalizeFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench_support::runWithRatios(argc, argv); }
