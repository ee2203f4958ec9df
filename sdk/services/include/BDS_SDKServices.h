// Device services of an open scanner: LEDs, buzzer, autotest, transparent commands and
// containers, and the handle check they share with the information and statistics services.
#pragma once

#include <atomic>
#include <stdint.h>

#include "BDS_Device.h"

// LED indexes 0 to this one exist.
#define BDS_LED_INDEX_MAX 14

// The handle checks of a service on an open device: the handle is enumerated, its device open
// (for capture or administration), and no asynchronous error is pending.
int BDS_CheckServiceHandle(int i_handle, const char* i_function);
// The two first checks alone (for a service that reports the pending error later).
int BDS_CheckServiceDevice(int i_handle, const char* i_function);

// RC_OK when i_ledState is a valid LED state word, else RC_INVALID_LED_STATE.
int BDS_CheckLedState(unsigned int i_ledState);

// The autotest's running counts, handed to the open as the user context.
struct BDS_AutotestState {
  std::atomic<int> m_running;
  int m_pauseMs;
  std::atomic<int> m_imagesReceived;
  std::atomic<int> m_imagesLost;
  uint32_t m_lastImageNumber;
  std::atomic<int> m_gaps;
};

int BDS_AutotestCallback(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                         unsigned char* io_liveAction, void* i_userContext);
