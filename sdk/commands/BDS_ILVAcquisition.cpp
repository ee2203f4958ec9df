#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_ILVExchange.h"
#include "BDS_SdkTiming.h"

namespace {
// The acquisition commands preset their status, so an answer that never came fails.
int BDS_ExchangeAcquisition(int i_device, unsigned char i_identifier, unsigned char i_preset,
                            const char* i_name) {
  const unsigned char l_frame[2] = {i_identifier, 0};
  unsigned char l_answer[ILV_ANSWER_SIZE];
  BDS_ILV_Exchange(i_device, l_frame, l_answer, i_preset);
  BDS_LOG(1, "Response for %s ILV: 0x%x 0x%x 0x%x.\n", i_name, l_answer[0], l_answer[1],
          l_answer[2]);
  return l_answer[ILV_STATUS_OFFSET];
}
}  // namespace

int BDS_ILV_StartAcquisition(int i_device) {
  int l_status = BDS_ExchangeAcquisition(i_device, 0x30, 0x5A, "StartAcq");
  if (l_status == 0) g_s_processData[i_device].m_standBy = 0;
  return l_status;
}

int BDS_ILV_StopAcquisition(int i_device) {
  int l_status = BDS_ExchangeAcquisition(i_device, 0x31, 0xA5, "StopAcq");
  if (l_status == 0) g_s_processData[i_device].m_standBy = 1;
  return l_status;
}

int BDS_ILV_SelectMode(int i_device, int i_mode) {
  const unsigned char l_frame[3] = {0x32, 1, static_cast<unsigned char>(i_mode)};
  unsigned char l_answer[ILV_ANSWER_SIZE];
  BDS_ILV_Exchange(i_device, l_frame, l_answer, ILV_STATUS_NO_ANSWER);
  int l_status = l_answer[ILV_STATUS_OFFSET];
  if (l_status == ILV_STATUS_ACQUISITION_RUNNING) {
    BDS_LOG(1, "Error: acquisition already started, stoping it then sending back the ILV.\n");
    BDS_ILV_StopAcquisition(i_device);
    Sleep(BDS_Sdk_Times().m_selectModePauseMs);
    BDS_ILV_Exchange(i_device, l_frame, l_answer, ILV_STATUS_NO_ANSWER);
    l_status = l_answer[ILV_STATUS_OFFSET];
    BDS_ILV_StartAcquisition(i_device);
  }
  return l_status;
}
