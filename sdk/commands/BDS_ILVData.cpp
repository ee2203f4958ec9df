#include <string.h>

#include "BDS_Log.h"
#include "BDS_ILVExchange.h"
#include "BDS_ReturnCodes.h"

int BDS_ILV_ReadData(int i_device, int i_container, unsigned short i_address, int i_count,
                     unsigned char* o_destination) {
  if (i_count < 0 || i_count > ILV_READ_DATA_MAX) return RC_INVALID_DEVICE_RESPONSE;
  const unsigned char l_frame[6] = {0x10,
                                    4,
                                    static_cast<unsigned char>(i_container),
                                    static_cast<unsigned char>(i_address & 0xFF),
                                    static_cast<unsigned char>(i_address >> 8),
                                    static_cast<unsigned char>(i_count)};
  unsigned char l_answer[ILV_ANSWER_SIZE];
  int l_result = BDS_ILV_Exchange(i_device, l_frame, l_answer, ILV_STATUS_NO_ANSWER);
  if (l_result != 0) {
    BDS_LOG(1,
            "Exiting BDS_ILV_ReadData because BDS_ExchangeCommandWithBiometricDevice failed: %i\n",
            l_result);
    return l_result;
  }
  int l_status = l_answer[ILV_STATUS_OFFSET];
  if (l_status == 0) memcpy(o_destination, l_answer + ILV_VALUES_OFFSET, i_count);
  return l_status;
}

int BDS_ILV_WriteData(int i_device, int i_container, unsigned short i_address, int i_count,
                      const unsigned char* i_source) {
  if (i_count < 0 || i_count > ILV_WRITE_DATA_MAX) return RC_INVALID_DEVICE_RESPONSE;
  unsigned char l_frame[ILV_ANSWER_SIZE] = {0x11,
                                            static_cast<unsigned char>(i_count + 4),
                                            static_cast<unsigned char>(i_container),
                                            static_cast<unsigned char>(i_address & 0xFF),
                                            static_cast<unsigned char>(i_address >> 8),
                                            static_cast<unsigned char>(i_count)};
  memcpy(l_frame + 6, i_source, i_count);
  unsigned char l_answer[ILV_ANSWER_SIZE];
  BDS_ILV_Exchange(i_device, l_frame, l_answer, ILV_STATUS_NO_ANSWER);
  return l_answer[ILV_STATUS_OFFSET];
}

int BDS_ILV_ReadContainer(int i_device, int i_container, unsigned short i_length,
                          unsigned char* o_destination) {
  for (unsigned l_offset = 0; l_offset < i_length; l_offset += ILV_CONTAINER_PIECE) {
    unsigned l_piece = i_length - l_offset < ILV_CONTAINER_PIECE ? i_length - l_offset
                                                                 : ILV_CONTAINER_PIECE;
    int l_result = BDS_ILV_ReadData(i_device, i_container, static_cast<unsigned short>(l_offset),
                                    static_cast<int>(l_piece), o_destination + l_offset);
    BDS_LOG(3, "Read data at adress %d, answer from device is %d.\n", l_offset, l_result);
    if (l_result != 0) return l_result;
  }
  return 0;
}

int BDS_ILV_WriteContainer(int i_device, int i_container, unsigned short i_length,
                           const unsigned char* i_source) {
  for (unsigned l_offset = 0; l_offset < i_length; l_offset += ILV_CONTAINER_PIECE) {
    unsigned l_piece = i_length - l_offset < ILV_CONTAINER_PIECE ? i_length - l_offset
                                                                 : ILV_CONTAINER_PIECE;
    int l_result = BDS_ILV_WriteData(i_device, i_container, static_cast<unsigned short>(l_offset),
                                     static_cast<int>(l_piece), i_source + l_offset);
    BDS_LOG(3, "Written data at adress %d, answer from device is %d.\n", l_offset, l_result);
    if (l_result != 0) return l_result;
  }
  return 0;
}
