// The USB side of Cablet: one slot per device index with the opened device and its three
// endpoints, open and close, the answer read, the USB-mode choice and the reception thread.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "BDS_Device.h"
#include "BDS_Usb.h"

struct BDS_DeviceSession;

#define CYPRESS_MAX_DEVICES 8
#define CYPRESS_COMMAND_ENDPOINT 0x01
#define CYPRESS_ANSWER_ENDPOINT 0x81
#define CYPRESS_STREAM_ENDPOINT 0x82
#define CYPRESS_ANSWER_SIZE 64

#define CYPRESS_MODE_BULK 0
#define CYPRESS_MODE_ISO 1
#define CYPRESS_TRANSFERS 8
#define CYPRESS_BULK_TRANSFER_SIZE 65536
#define CYPRESS_ISO_TRANSFER_SIZE 98304
#define CYPRESS_ISO_PACKETS 32

struct CypressDeviceSlot {
  BDS_UsbDeviceList* m_list = nullptr;
  BDS_UsbDevice* m_device = nullptr;
  int m_answerEndpoint = -1;  // indexes in the device's endpoint list
  int m_commandEndpoint = -1;
  int m_streamEndpoint = -1;
  int m_usbMode = CYPRESS_MODE_BULK;
  std::atomic<int> m_stopFlag{0};
  std::mutex m_threadLock;  // guards the reception thread's record (lock order: BDS_CabletMutex.h)
  std::thread m_receptionThread;
};

extern CypressDeviceSlot g_cypressSlots[CYPRESS_MAX_DEVICES];

int BDS_Cypress_Open(int i_deviceIndex);
int BDS_Cypress_Close(int i_deviceIndex);
// 1 when the slot holds an opened device.
int BDS_Cypress_IsOpen(int i_deviceIndex);
// Sends one command frame on the command endpoint; the outcome is not reported.
void BDS_Cypress_SendCommand(int i_deviceIndex, const unsigned char* i_frame, int i_length);
int BDS_EndPoint1_Read(int i_deviceIndex, int* o_length, unsigned char* o_answer);
// The same two on a slot that is not in the table (the enumeration's).
int BDS_Cypress_SlotSend(CypressDeviceSlot* i_slot, const unsigned char* i_frame, int i_length);
int BDS_Cypress_SlotRead(CypressDeviceSlot* i_slot, int* o_length, unsigned char* o_answer);

int BDS_Cypress_FindEndPoint(BDS_UsbDevice* i_device, unsigned char i_attributes,
                             unsigned char i_address);
void BDS_Cypress_SelectUSBMode(CypressDeviceSlot* io_slot);
// Forgets the option file read earlier in this process (tests).
void BDS_Cypress_ForgetOptionFile();
// Manufacturer, device name and serial number, zeroed and bounded.
void BDS_Cypress_GetDeviceStrings(BDS_UsbDevice* i_device,
                                  BDS_BiometricDeviceDescriptor* o_descriptor);

int BDS_ReceptionThread(BDS_DeviceSession* i_session);
void BDS_Cypress_ReceptionThreadOverEndpoint2(BDS_DeviceSession* i_session);
int BDS_Cypress_Stop_Acquisition(int i_deviceIndex);

int BDS_Cypress_EnumerateDevices(int* o_count, BDS_BiometricDeviceDescriptor* o_descriptors);
