/*
 * Builds the scanner's LED, buzzer, counter and self-test commands and unpacks their answers. A
 * frame is an identifier byte, a count of the value bytes after it, then those bytes. Builders
 * return the status byte of the answer buffer, not the exchange's own result, so a preset put
 * there beforehand shows through when no answer is written.
 */
#include "BDS_Log.h"
#include "BDS_ILVExchange.h"

namespace {
// Least significant byte first: 78 56 34 12 gives 0x12345678. Widening before the shift keeps a
// top byte of 0x80 or more from shifting into the sign bit of an int.
uint32_t BDS_ReadU32(const unsigned char* i_bytes) {
  return static_cast<uint32_t>(i_bytes[0]) | static_cast<uint32_t>(i_bytes[1]) << 8 |
         static_cast<uint32_t>(i_bytes[2]) << 16 | static_cast<uint32_t>(i_bytes[3]) << 24;
}

int BDS_ExchangeEmpty(int i_device, unsigned char i_identifier, unsigned char i_preset,
                      unsigned char* o_answer) {
  const unsigned char l_frame[2] = {i_identifier, 0};
  BDS_ILV_Exchange(i_device, l_frame, o_answer, i_preset);
  return o_answer[ILV_STATUS_OFFSET];
}
}  // namespace

int BDS_ILV_SetLedState(int i_device, int i_ledIndex, int i_colour, int i_lighting) {
  // The 3 counts the value bytes that follow. Each int is cut to its low eight bits.
  const unsigned char l_frame[5] = {0x20, 3, static_cast<unsigned char>(i_ledIndex),
                                    static_cast<unsigned char>(i_colour),
                                    static_cast<unsigned char>(i_lighting)};
  unsigned char l_answer[ILV_ANSWER_SIZE];
  BDS_ILV_Exchange(i_device, l_frame, l_answer, ILV_STATUS_NO_ANSWER);
  return l_answer[ILV_STATUS_OFFSET];
}

int BDS_ILV_SetBuzzer(int i_device, unsigned short i_frequency, unsigned short i_duration) {
  // Both 16-bit values go low byte first, so frequency 0x0A28 is sent as 28 0A.
  const unsigned char l_frame[6] = {0x21,
                                    4,
                                    static_cast<unsigned char>(i_frequency & 0xFF),
                                    static_cast<unsigned char>(i_frequency >> 8),
                                    static_cast<unsigned char>(i_duration & 0xFF),
                                    static_cast<unsigned char>(i_duration >> 8)};
  unsigned char l_answer[ILV_ANSWER_SIZE];
  BDS_ILV_Exchange(i_device, l_frame, l_answer, ILV_STATUS_NO_ANSWER);
  return l_answer[ILV_STATUS_OFFSET];
}

// The raw count is shifted right by two, dropping the remainder: 16 gives 4 and 7 gives 1. On a
// non-zero status o_totalTime keeps its old value.
int BDS_ILV_GetTotalTime(int i_device, unsigned int* o_totalTime) {
  unsigned char l_answer[ILV_ANSWER_SIZE];
  int l_status = BDS_ExchangeEmpty(i_device, 0x60, ILV_STATUS_NO_ANSWER, l_answer);
  if (l_status != 0) {
    BDS_LOG(1, "Error returned by device, exiting BDS_ILV_GetTotalTime with return code %d.\n",
            l_status);
    return l_status;
  }
  *o_totalTime = BDS_ReadU32(l_answer + ILV_VALUES_OFFSET) >> 2;
  return 0;
}

int BDS_ILV_GetEventCount(int i_device, unsigned int* o_eventCount) {
  unsigned char l_answer[ILV_ANSWER_SIZE];
  int l_status = BDS_ExchangeEmpty(i_device, 0x61, ILV_STATUS_NO_ANSWER, l_answer);
  if (l_status != 0) {
    BDS_LOG(1, "Error returned by device, exiting BDS_ILV_GetEventCount with return code %d.\n",
            l_status);
    return l_status;
  }
  *o_eventCount = BDS_ReadU32(l_answer + ILV_VALUES_OFFSET);
  return 0;
}

int BDS_ILV_Autotest(int i_device, unsigned short* o_report) {
  unsigned char l_answer[ILV_ANSWER_SIZE];
  // The preset 0x2F, not the general 0xFF, is what the caller gets back when no answer arrives.
  int l_status = BDS_ExchangeEmpty(i_device, 0x70, 0x2F, l_answer);
  if (l_status != 0) {
    BDS_LOG(1, "Error returned by device, exiting BDS_ILV_Autotest with return code %d.\n",
            l_status);
    return l_status;
  }
  *o_report = static_cast<unsigned short>(l_answer[ILV_VALUES_OFFSET] |
                                          l_answer[ILV_VALUES_OFFSET + 1] << 8);
  return 0;
}
