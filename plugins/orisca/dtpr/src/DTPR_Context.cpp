// Allocation and release of a detection context.
#include <stdlib.h>
#include <string.h>

#include "DTPR_Context.h"

namespace {

// 0 asks for the default 4; a single retry is never enough to see the count settle.
int clampWaitCount(int i_waitCount) {
  if (i_waitCount > 50) return 50;
  // Values from 2 to 50 pass unchanged.
  if (i_waitCount == 1) return 2;
  if (i_waitCount == 0) return 4;
  return i_waitCount;
}

}  // namespace

int DTPR_CreateContext(int i_type, int i_nbFingers, int i_singleFrame, int i_option,
                       int i_optionValue, int i_waitCount, const DTPR_Parameters* i_params,
                       uint32_t i_rawWidth, uint32_t i_rawHeight, int i_outputWidth,
                       int i_outputHeight, DTPR_Context** o_context) {
  *o_context = nullptr;
  DTPR_Context* c = (DTPR_Context*)calloc(1, sizeof(DTPR_Context));
  if (c == nullptr) return DTPR_ERR_MEMORY;
  c->m_state = DTPR_STATE_OPENED;
  c->m_type = i_type;
  c->m_singleFrame = i_singleFrame;
  c->m_option = i_option;
  c->m_fingerCount = (unsigned char)i_nbFingers;
  c->m_foundCount = 255;
  // 255 cannot be mistaken for a real kept count, which is at most the expected 1 to 4.
  c->m_keptCount = 255;
  c->m_frameIndex = -1;
  c->m_trackStart = -1;
  c->m_params = *i_params;
  c->m_params.m_waitCount = clampWaitCount(i_waitCount);
  for (int j = 0; j < DTPR_MAX_FINGERS; ++j) {
    c->m_centreX[j] = -1;
    c->m_centreY[j] = -1;
  }
  c->m_chosenIndex = -1;
  // Lies above 980, the most that DTPR_ContrastScore gives an image with 50 or more grey levels.
  c->m_chosenScore = 1001;
  // The detection frame is a quarter of the output and the label image half of that: 1600 columns
  // give 400, then 200.
  c->m_maskWidth = i_outputWidth / 8;
  c->m_maskHeight = i_outputHeight / 8;
  c->m_rawWidth = i_rawWidth;
  c->m_rawHeight = i_rawHeight;
  // Only a set option raises the value to at least 15: 10 becomes 15, but stays 10 without the
  // option.
  c->m_optionValue = i_option && i_optionValue < 15 ? 15 : i_optionValue;
  c->m_countMismatch = 1;

  const size_t l_maskBytes = (size_t)c->m_maskWidth * (size_t)c->m_maskHeight;
  const size_t l_frameBytes = (size_t)i_rawWidth * (size_t)i_rawHeight;
  c->m_chosenFrame = (unsigned char*)calloc(l_frameBytes, 1);
  // calloc of zero bytes may return null, which would pass for a failed allocation; an output side
  // under 8 pixels gives such an empty mask.
  c->m_chosenMask = (unsigned char*)calloc(l_maskBytes > 0 ? l_maskBytes : 1, 1);
  c->m_history = (int*)malloc((size_t)c->m_params.m_waitStab * sizeof(int));
  if (c->m_chosenFrame == nullptr || c->m_chosenMask == nullptr || c->m_history == nullptr) {
    // Works on a half-built context: calloc left the missing pointers null, and free ignores null.
    DTPR_ReleaseContext(c);
    return DTPR_ERR_MEMORY;
  }
  for (int i = 0; i < c->m_params.m_waitStab; ++i) c->m_history[i] = -1;
  *o_context = c;
  return DTPR_OK;
}

void DTPR_ReleaseContext(DTPR_Context* io_context) {
  if (io_context == nullptr) return;
  free(io_context->m_chosenFrame);
  free(io_context->m_chosenMask);
  free(io_context->m_history);
  free(io_context);
}
