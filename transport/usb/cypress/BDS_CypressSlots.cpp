// Device slots: open, close and the command traffic of an opened device.
#include "BDS_CabletLog.h"
#include "BDS_CabletTiming.h"
#include "BDS_Cypress.h"
#include "BDS_ReturnCodes.h"

#include <string.h>

CypressDeviceSlot g_cypressSlots[CYPRESS_MAX_DEVICES];

namespace {

bool validIndex(int i_deviceIndex) {
  return i_deviceIndex >= 0 && i_deviceIndex < CYPRESS_MAX_DEVICES;
}

void emptySlot(CypressDeviceSlot& io_slot) {
  if (io_slot.m_device) BDS_Usb_Close(io_slot.m_device);
  if (io_slot.m_list) BDS_Usb_FreeList(io_slot.m_list);
  io_slot.m_device = nullptr;
  io_slot.m_list = nullptr;
  io_slot.m_answerEndpoint = io_slot.m_commandEndpoint = io_slot.m_streamEndpoint = -1;
}

}  // namespace

int BDS_Cypress_FindEndPoint(BDS_UsbDevice* i_device, unsigned char i_attributes,
                             unsigned char i_address) {
  BDS_UsbEndpoint l_endpoints[BDS_USB_MAX_ENDPOINTS];
  const int l_count = BDS_Usb_GetEndpoints(i_device, l_endpoints, BDS_USB_MAX_ENDPOINTS);
  for (int l_i = 0; l_i < l_count; ++l_i)
    if (l_endpoints[l_i].m_type == i_attributes && l_endpoints[l_i].m_address == i_address)
      return l_i;
  return -1;
}

int BDS_Cypress_Open(int i_deviceIndex) {
  CABLET_LOG(2, "entering BDS_Cypress_Open\n");
  if (!validIndex(i_deviceIndex)) return RC_INVALID_DEVICE_INDEX;
  CypressDeviceSlot& l_slot = g_cypressSlots[i_deviceIndex];
  if (l_slot.m_device) return RC_INVALID_DEVICE_INDEX;  // already open in this process
  BDS_UsbDeviceList* l_list = nullptr;
  if (BDS_Usb_ListDevices(&l_list) != BDS_USB_OK) return RC_INVALID_DEVICE_INDEX;
  BDS_UsbDevice* l_device = nullptr;
  if (i_deviceIndex >= BDS_Usb_ListCount(l_list) ||
      BDS_Usb_Open(l_list, i_deviceIndex, &l_device) != BDS_USB_OK) {
    BDS_Usb_FreeList(l_list);
    return RC_INVALID_DEVICE_INDEX;
  }
  l_slot.m_list = l_list;
  l_slot.m_device = l_device;
  BDS_Usb_Reset(l_device);
  BDS_Cypress_SelectUSBMode(&l_slot);
  CABLET_LOG(1, "USB mode : %d \n", l_slot.m_usbMode);
  if (l_slot.m_usbMode == CYPRESS_MODE_ISO &&
      BDS_Usb_SelectAltSetting(l_device, BDS_Usb_AltSettingCount(l_device)) != BDS_USB_OK) {
    emptySlot(l_slot);
    return RC_INVALID_DEVICE_INDEX;
  }
  l_slot.m_answerEndpoint =
      BDS_Cypress_FindEndPoint(l_device, BDS_USB_TYPE_BULK, CYPRESS_ANSWER_ENDPOINT);
  l_slot.m_commandEndpoint =
      BDS_Cypress_FindEndPoint(l_device, BDS_USB_TYPE_BULK, CYPRESS_COMMAND_ENDPOINT);
  l_slot.m_streamEndpoint = BDS_Cypress_FindEndPoint(
      l_device, l_slot.m_usbMode == CYPRESS_MODE_ISO ? BDS_USB_TYPE_ISO : BDS_USB_TYPE_BULK,
      CYPRESS_STREAM_ENDPOINT);
  if (l_slot.m_answerEndpoint < 0 || l_slot.m_commandEndpoint < 0 || l_slot.m_streamEndpoint < 0) {
    emptySlot(l_slot);
    return RC_INVALID_DEVICE_INDEX;
  }
  return RC_OK;
}

int BDS_Cypress_Close(int i_deviceIndex) {
  CABLET_LOG(2, "entering BDS_Cypress_Close\n");
  if (!validIndex(i_deviceIndex)) return RC_INVALID_DEVICE_INDEX;
  CypressDeviceSlot& l_slot = g_cypressSlots[i_deviceIndex];
  if (!l_slot.m_device) return RC_INVALID_DEVICE_INDEX;
  // A scanner that has left still has a reception thread to join and a slot to empty.
  const bool l_present = BDS_Usb_IsPresent(l_slot.m_device) != 0;
  BDS_Cypress_Stop_Acquisition(i_deviceIndex);
  if (l_present && BDS_Usb_CurrentAltSetting(l_slot.m_device) != 0)
    BDS_Usb_SelectAltSetting(l_slot.m_device, 0);
  emptySlot(l_slot);
  return l_present ? RC_OK : RC_INVALID_DEVICE_INDEX;
}

int BDS_Cypress_IsOpen(int i_deviceIndex) {
  return validIndex(i_deviceIndex) && g_cypressSlots[i_deviceIndex].m_device ? 1 : 0;
}

int BDS_Cypress_SlotSend(CypressDeviceSlot* i_slot, const unsigned char* i_frame, int i_length) {
  if (!i_slot->m_device || i_length <= 0) return BDS_USB_ERROR;
  unsigned char l_frame[2 + 255];
  if (i_length > (int)sizeof(l_frame)) return BDS_USB_ERROR;
  memcpy(l_frame, i_frame, (size_t)i_length);
  int l_sent = 0;
  return BDS_Usb_BulkTransfer(i_slot->m_device, CYPRESS_COMMAND_ENDPOINT, l_frame, i_length,
                              BDS_Cablet_Times().m_commandSendMs, &l_sent);
}

int BDS_Cypress_SlotRead(CypressDeviceSlot* i_slot, int* o_length, unsigned char* o_answer) {
  if (!i_slot->m_device) return 0;
  unsigned char l_buffer[CYPRESS_ANSWER_SIZE];
  int l_received = 0;
  BDS_Usb_BulkTransfer(i_slot->m_device, CYPRESS_ANSWER_ENDPOINT, l_buffer, CYPRESS_ANSWER_SIZE,
                       BDS_Cablet_Times().m_answerReadMs, &l_received);
  if (l_received > 0 && l_received <= CYPRESS_ANSWER_SIZE) {
    memcpy(o_answer, l_buffer, (size_t)l_received);
    *o_length = l_received;
  }
  return 0;
}

void BDS_Cypress_SendCommand(int i_deviceIndex, const unsigned char* i_frame, int i_length) {
  if (validIndex(i_deviceIndex))
    BDS_Cypress_SlotSend(&g_cypressSlots[i_deviceIndex], i_frame, i_length);
}

int BDS_EndPoint1_Read(int i_deviceIndex, int* o_length, unsigned char* o_answer) {
  if (!validIndex(i_deviceIndex)) return 0;
  return BDS_Cypress_SlotRead(&g_cypressSlots[i_deviceIndex], o_length, o_answer);
}
