/*
 * Builds the input of the primitive benchmarks: a raw frame of waves and noise, a grey and a
 * binary image of the output size, and a corrector with its remap maps. Get makes all of it on the
 * first call and then returns the same constant object. The random generator has a fixed seed, so
 * each process measures the same pixels.
 */
#include "bench_data.h"

#include <math.h>

#include <random>

namespace qmx_bench {

namespace {

// The large terms lie off the diagonal: raw x follows output y, and raw y falls as output x grows.
// Output (0, 0) lands on raw (40, 2900).
GeometryModel ScannerLike() {
  // Transposed, mirrored and stretched about 1.3 and 1.85 raw pixels per output pixel.
  GeometryModel l_m = {{0.002, 1.30, 40.0, -1.85, 0.003, 2900.0, 1e-7, -2e-7, 1.0},
                       2e-3,
                       -1e-7,
                       3,
                       -2,
                       kRawW,
                       kRawH};
  return l_m;
}

Data Make() {
  Data l_d;
  std::mt19937 l_rng(1);
  l_d.m_raw.resize((size_t)kRawW * kRawH);
  // The sum stays between 40 and 215, so the cast to a byte cannot wrap.
  for (int l_y = 0; l_y < kRawH; ++l_y)
    for (int l_x = 0; l_x < kRawW; ++l_x)
      l_d.m_raw[(size_t)l_y * kRawW + l_x] =
          (Ipp8u)(120 + 80 * sin(l_x * 0.31 + l_y * 0.17) + (l_rng() % 16));
  l_d.m_out.resize((size_t)kOutW * kOutH);
  l_d.m_binary.resize((size_t)kOutW * kOutH);
  for (int l_y = 0; l_y < kOutH; ++l_y)
    for (int l_x = 0; l_x < kOutW; ++l_x) {
      // The grey value stays between 28 and 247. The binary image is set where the wave exceeds
      // 0.2, plus about one in 50 of the other pixels as speckle; that second draw happens only
      // when the first test fails, so reordering the condition changes the random sequence.
      const double l_v = sin(l_x * 0.05) * cos(l_y * 0.04);
      l_d.m_out[(size_t)l_y * kOutW + l_x] = (Ipp8u)(128 + 100 * l_v + (l_rng() % 20));
      l_d.m_binary[(size_t)l_y * kOutW + l_x] = (l_v > 0.2 || l_rng() % 50 == 0) ? 255 : 0;
    }
  unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
  const GeometryModel l_model = ScannerLike();
  GeometryLib_PackModel(&l_model, l_bytes);
  BDS_Buffer l_buffer = {GEOMETRY_MODEL_SIZE, l_bytes};
  const uint16_t l_raw[4] = {0, 0, kRawW, kRawH}, l_out[4] = {0, 0, kOutW, kOutH};
  GeometryLib_Create(&l_d.m_corrector);
  GeometryLib_BuildMaps(&l_d.m_corrector, &l_buffer, l_raw, l_out);
  return l_d;
}

}  // namespace

const Data& Get() {
  static const Data l_data = Make();
  return l_data;
}

}  // namespace qmx_bench
