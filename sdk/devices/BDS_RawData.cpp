/*
 * Passes received bytes from a device session to the raw-data parser, or drops them with the
 * ignoring callback. The parser gets a small description of the device, rebuilt for each chunk,
 * and the statistics hook runs after it.
 */
#include "BDS_RawData.h"

#include "BDS_DeviceHooks.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_SDKAcquisition.h"

int BDS_callbackIgnoreRawData(BDS_DeviceSession*, const unsigned char*, int) { return 0; }

int BDS_callbackReceiveRawData(BDS_DeviceSession* i_session, const unsigned char* i_data,
                               int i_length) {
  BDS_ProcessData* l_data = i_session->m_processData;
  // A session that has not been linked to its process data has no parser or FIFO, so the chunk is
  // dropped and 0 returned.
  if (!l_data) return 0;
  BDS_RxDevice l_device;
  l_device.m_handle = i_session->m_handle;
  // The mode is a snapshot taken per chunk, whereas the pending error and the FIFO are passed as
  // pointers to the live objects.
  l_device.m_deviceMode = l_data->m_settings.m_deviceMode;
  l_device.m_pendingError = &i_session->m_pendingError;
  l_device.m_setDeviceMode = BDS_SetDeviceMode;
  l_device.m_fifo = &l_data->m_fifo;
  int l_result = BDS_receiveRawData(&l_data->m_rx, &l_device, i_data, i_length);
  BDS_GetDeviceHooks().m_recordRawDataChunk(i_session->m_handle);
  return l_result;
}
