// The target-model file reader on any file content, through a memory file; an accepted model
// must hold finite values only.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "CalibrationTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static const int s_fd = memfd_create("target_model", MFD_CLOEXEC);
  static char s_path[64];
  if (s_fd < 0) abort();
  if (!s_path[0]) snprintf(s_path, sizeof s_path, "/proc/self/fd/%d", s_fd);
  if (ftruncate(s_fd, 0) != 0 || pwrite(s_fd, i_data, i_size, 0) != (ssize_t)i_size) abort();
  if (Calibration_LoadTargetModel(s_path, CALIBRATION_PIXELS_PER_MM) != 0) return 0;
  float l_squares[6], l_points[CALIBRATION_TARGET_POINTS][2];
  if (Calibration_GetSquares(l_squares) != 0 || Calibration_GetTargetPoints(l_points) != 0) abort();
  for (float l_v : l_squares)
    if (!isfinite(l_v)) abort();
  for (const auto& l_p : l_points)
    if (!isfinite(l_p[0]) || !isfinite(l_p[1])) abort();
  return 0;
}
