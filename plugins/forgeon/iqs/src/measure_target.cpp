// The whole target: patches, reference levels, the 36 bar regions, then the geometry. A region
// whose measurement fails contributes zeros.
#include <stdlib.h>
#include <string.h>

#include "analysis_result.h"
#include "measure_geometry.h"
#include "target_regions.h"

namespace {

// m_width is also passed as the row step, so the rows must follow each other without padding.
struct Image {
  unsigned char* m_pixels;
  int m_width;
  int m_height;
  bool m_marking;
};

// The return value is dropped: a region too near the border gets some or no marks, and its
// measured values stay as they are.
void MarkIfAsked(const Image& i_img, const IQS_Region& i_r) {
  if (i_img.m_marking) IQS_MarkRegion(i_img.m_pixels, i_img.m_width, i_img.m_height, &i_r);
}

// The statistics call rewrites l_r to the clipped and narrowed region, and the marks go on the
// corners of that one. Marks overwrite pixels, so they must follow the measurement.
IQS_PatchStats Patch(const Image& i_img, const IQS_Area& i_area, int i_kind, double i_cx,
                     double i_cy, const BDS_Buffer* i_model) {
  IQS_Region l_r = IQS_Locate(i_area, i_cx, i_cy, i_model);
  IQS_PatchStats l_s{};
  if (IQS_PatchStatistics(i_img.m_pixels, i_img.m_width, i_img.m_height, &l_r, i_kind, &l_s) != 0)
    l_s = IQS_PatchStats{};
  MarkIfAsked(i_img, l_r);
  return l_s;
}

int Rounded(float i_mean) { return (int)((double)i_mean + 0.5); }

// Means are rounded to whole levels before they are combined, and the integer division drops a
// half: 10.6 and 12.2 become 11 and 12, which gives mean 23 / 2 = 11 and spread 1.
void DarkFields(const IQS_PatchStats i_s[2], unsigned char* io_block) {
  const int l_m1 = Rounded(i_s[0].m_mean), l_m2 = Rounded(i_s[1].m_mean);
  IQS_PutInt(io_block, IQS_OFF_DARK_MEAN, (l_m1 + l_m2) / 2);
  IQS_PutInt(io_block, IQS_OFF_DARK_MAX, i_s[0].m_max > i_s[1].m_max ? i_s[0].m_max : i_s[1].m_max);
  IQS_PutFloat(io_block, IQS_OFF_DARK_VARIANCE, (i_s[0].m_variance + i_s[1].m_variance) / 2.0f);
  IQS_PutInt(io_block, IQS_OFF_DARK_MEAN_SPREAD, abs(l_m1 - l_m2));
  IQS_PutFloat(io_block, IQS_OFF_DARK_COLUMN_IMBALANCE,
               (i_s[0].m_columnImbalance + i_s[1].m_columnImbalance) / 2.0f);
}

// The divisor stays 4 when a patch has failed, so its zeros pull the averages down and widen the
// spread: whole means of 200, 200, 200 and 0 give mean 150 and spread 200.
void LightFields(const IQS_PatchStats i_s[4], unsigned char* io_block) {
  int l_means[4] = {(int)i_s[0].m_mean, Rounded(i_s[1].m_mean), Rounded(i_s[2].m_mean),
                    Rounded(i_s[3].m_mean)};
  int l_sum = 0, l_lo = l_means[0], l_hi = l_means[0], l_max = 0;
  float l_variance = 0, l_saturation = 0, l_imbalance = 0;
  for (int l_i = 0; l_i < 4; ++l_i) {
    l_sum += l_means[l_i];
    if (l_means[l_i] < l_lo) l_lo = l_means[l_i];
    if (l_means[l_i] > l_hi) l_hi = l_means[l_i];
    if (i_s[l_i].m_max > l_max) l_max = i_s[l_i].m_max;
    l_variance += i_s[l_i].m_variance;
    l_saturation += i_s[l_i].m_percentage;
    l_imbalance += i_s[l_i].m_columnImbalance;
  }
  IQS_PutInt(io_block, IQS_OFF_LIGHT_MEAN, l_sum / 4);
  IQS_PutInt(io_block, IQS_OFF_LIGHT_MAX, l_max);
  IQS_PutFloat(io_block, IQS_OFF_LIGHT_VARIANCE, l_variance / 4.0f);
  IQS_PutFloat(io_block, IQS_OFF_LIGHT_SATURATION, l_saturation / 4.0f);
  IQS_PutInt(io_block, IQS_OFF_LIGHT_MEAN_SPREAD, l_hi - l_lo);
  IQS_PutFloat(io_block, IQS_OFF_LIGHT_COLUMN_IMBALANCE, l_imbalance / 4.0f);
}

}  // namespace

// Fields gather in a zeroed local block that is copied out in one go at the end. Bytes 0 to 15 and
// 332 to 359 belong to no field and stay zero.
int IQS_MeasureTarget(unsigned char* io_pixels, unsigned int i_width, unsigned int i_height,
                      const BDS_Buffer* i_model, BDS_Buffer* o_result, int i_marking) {
  unsigned char l_block[IQS_ANALYSIS_RESULT_SIZE] = {0};
  const Image l_img = {io_pixels, (int)i_width, (int)i_height, i_marking != 0};
  const double l_cx = (double)(i_width / 2), l_cy = (double)(i_height / 2);

  IQS_PatchStats l_dark[2], l_light[4];
  for (int l_i = 0; l_i < 2; ++l_i)
    l_dark[l_i] = Patch(l_img, g_a_darkPatches[l_i], IQS_PATCH_DARK, l_cx, l_cy, i_model);
  DarkFields(l_dark, l_block);
  for (int l_i = 0; l_i < 4; ++l_i)
    l_light[l_i] = Patch(l_img, g_a_lightPatches[l_i], IQS_PATCH_LIGHT, l_cx, l_cy, i_model);
  LightFields(l_light, l_block);

  // Must come before the bars, whose contrast is divided by this one. If it fails, both levels are
  // 0, each bar call then reports equal references and all 36 values are stored as 0.
  float l_refLight = 0.0f, l_refDark = 0.0f;
  const IQS_Region l_ref = IQS_Locate(g_a_referencePatch, l_cx, l_cy, i_model);
  if (IQS_RowExtremes(io_pixels, l_img.m_width, l_img.m_height, &l_ref, &l_refLight, &l_refDark) !=
      0)
    l_refLight = l_refDark = 0.0f;
  MarkIfAsked(l_img, l_ref);
  IQS_PutFloat(l_block, IQS_OFF_REFERENCE_LIGHT, l_refLight);
  IQS_PutFloat(l_block, IQS_OFF_REFERENCE_DARK, l_refDark);

  for (int l_k = 0; l_k < IQS_MODULATION_COUNT; ++l_k) {
    // The value goes to slot l_i, not l_k, so the measuring order does not change the layout. It
    // can matter with marking on, when a region may contain marks drawn for an earlier one.
    const int l_i = g_i_barOrder[l_k];
    const IQS_Region l_r = IQS_Locate(g_a_barAreas[l_i].m_area, l_cx, l_cy, i_model);
    float l_m = 0.0f;
    const int l_rc = g_a_barAreas[l_i].m_alongRows
                         ? IQS_RowModulation(io_pixels, l_img.m_width, l_img.m_height, &l_r,
                                             l_refLight, l_refDark, &l_m)
                         : IQS_ColumnModulation(io_pixels, l_img.m_width, l_img.m_height, &l_r,
                                                l_refLight, l_refDark, &l_m);
    MarkIfAsked(l_img, l_r);
    IQS_PutFloat(l_block, IQS_OFF_MODULATION + 4 * l_i, l_rc == 0 ? l_m : 0.0f);
  }

  // Works from the model and the image size and reads no pixels, so marks cannot affect it.
  IQS_MeasureGeometry(l_cx, l_cy, i_width, i_height, i_model, l_block);
  memcpy(o_result->m_data, l_block, IQS_ANALYSIS_RESULT_SIZE);
  return 0;
}
