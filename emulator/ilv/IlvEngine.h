// The scanner's command set: one ILV frame in, one answer out. The answer is the command's
// identifier, the value length L, then L bytes whose first is the status.
#pragma once

#include <stdint.h>

#include <vector>

namespace dravik_emulator {

#define ILV_CONTAINER_COUNT 8
#define ILV_LED_COUNT 15

// Status bytes of the answers.
#define ILV_STATUS_OK 0x00
#define ILV_STATUS_BAD_PARAMETER 0x01
#define ILV_STATUS_BAD_ADDRESS 0x02
#define ILV_STATUS_STREAMING 0xA1
#define ILV_STATUS_MALFORMED 0xFE
#define ILV_STATUS_UNKNOWN 0xFF

struct IlvDevice {
  std::vector<unsigned char> m_containers[ILV_CONTAINER_COUNT];
  int m_ledState[ILV_LED_COUNT] = {};  // (colour << 2) | lighting
  uint16_t m_buzzerFrequency = 0;
  uint16_t m_buzzerDuration = 0;
  bool m_streaming = false;
  int m_deviceMode = 0;
  uint16_t m_autotestReport = 0;
  uint32_t m_totalTime = 0;
  uint32_t m_eventCount = 0;
  bool m_refuseModeWhileStreaming = true;
};

// Sizes of the containers (0 device information, 3 manufacturing, 5 calibration block).
int IlvContainerSize(int i_number);

std::vector<unsigned char> IlvAnswer(IlvDevice& io_device, const unsigned char* i_frame,
                                     int i_length);

}  // namespace dravik_emulator
