// Device-side records shared by Halcore, Cablet and SDK callers.
#pragma once

#include <stdint.h>

#include "BDS_Image.h"

#define BDS_MAX_DEVICES 8

// Acquisition modes.
#define AM_LIVE 0
#define AM_DIRECT 1
#define AM_ROLLED_FINGER 2
#define AM_DETECTION 3
#define AM_SIGNATURE 4

// Device states.
#define BD_CLOSED 0
#define BD_OPEN 1
#define BD_OPEN_ADMIN 2

// Live actions written by the live callback.
#define AA_NONE 0xA0
#define AA_ANIMATE_LEDS_LEFT 0xA3
#define AA_STOP_DTPR 0xA2
#define AA_ANIMATE_LEDS 0xA4
#define AA_ANIMATE_LEDS_THUMB 0xA5

// Plug events of Cablet's notification.
#define BDS_DEVICE_ARRIVAL 0x8000
#define BDS_DEVICE_REMOVAL 0x8004

typedef struct BDS_BiometricDeviceDescriptor {
  char m_vendorName[256];
  char m_deviceName[256];
  char m_serialNumber[256];
} BDS_BiometricDeviceDescriptor;

// Presence-detection result as Halcore keeps and hands it on.
typedef struct BDS_PresenceDetectionResult {
  int m_state;
  int m_fingerScore[4];
  uint16_t m_fingerBox[4][4];  // x, y, width, height per finger position
  unsigned char m_indicators[6];
} BDS_PresenceDetectionResult;

// 64 bytes handed to the live callback: byte 0 the detection state, bytes 1..8 an unaligned
// pointer to the frame's BDS_PresenceDetectionResult (detection mode only; copy with memcpy).
typedef struct BDS_LiveProcessInfo {
  unsigned char m_bytes[64];
} BDS_LiveProcessInfo;

typedef int (*BDS_LiveProcessCallback)(int i_handle, BDS_Image* i_image,
                                       BDS_LiveProcessInfo* i_info, unsigned char* io_liveAction,
                                       void* i_userContext);
typedef int (*BDS_DeviceEventCallback)(int i_handle, void* i_userContext);
