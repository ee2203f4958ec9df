// A whole detection context copied into another one, and the text area's formatter.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "DTPR_Primitives.h"

// Duplicates a context while both keep their own buffers: the sizes are compared first, then the
// struct is assigned whole, the destination's pointers are put back and the buffer contents
// follow. On a size mismatch the destination stays unchanged. DTPR_FormatText works apart from
// this and touches nothing but the text area.
int DTPR_CopyContext(const DTPR_Context* i_from, DTPR_Context* io_to) {
  if (i_from == nullptr || io_to == nullptr || i_from == io_to) return DTPR_ERR_ARGUMENT;
  const size_t l_frame = (size_t)i_from->m_rawWidth * i_from->m_rawHeight;
  const size_t l_mask = (size_t)i_from->m_maskWidth * (size_t)i_from->m_maskHeight;
  const size_t l_history = (size_t)i_from->m_params.m_waitStab * sizeof(int);
  // Each context owns its buffers: only their contents travel, and only into their own size.
  if (i_from->m_rawWidth != io_to->m_rawWidth || i_from->m_rawHeight != io_to->m_rawHeight ||
      i_from->m_maskWidth != io_to->m_maskWidth || i_from->m_maskHeight != io_to->m_maskHeight ||
      i_from->m_params.m_waitStab != io_to->m_params.m_waitStab)
    return DTPR_ERR_ARGUMENT;
  // The struct assignment overwrites these pointers; without the saved copies the old buffers
  // would leak and both contexts would free the same memory.
  int* const l_toHistory = io_to->m_history;
  unsigned char* const l_toMask = io_to->m_chosenMask;
  unsigned char* const l_toFrame = io_to->m_chosenFrame;
  *io_to = *i_from;
  io_to->m_history = l_toHistory;
  io_to->m_chosenMask = l_toMask;
  io_to->m_chosenFrame = l_toFrame;
  if (l_toHistory && i_from->m_history) memcpy(l_toHistory, i_from->m_history, l_history);
  if (l_toMask && i_from->m_chosenMask) memcpy(l_toMask, i_from->m_chosenMask, l_mask);
  if (l_toFrame && i_from->m_chosenFrame) memcpy(l_toFrame, i_from->m_chosenFrame, l_frame);
  return DTPR_OK;
}

int DTPR_FormatText(DTPR_Context* io_context, const char* i_format, ...) {
  if (io_context == nullptr || i_format == nullptr) return DTPR_ERR_ARGUMENT;
  va_list l_args;
  va_start(l_args, i_format);
  // A text of 600 characters returns 600 while m_text holds the first 499 and the terminator.
  const int l_length = vsnprintf(io_context->m_text, sizeof io_context->m_text, i_format, l_args);
  va_end(l_args);
  return l_length < 0 ? DTPR_ERR_ARGUMENT : l_length;
}
