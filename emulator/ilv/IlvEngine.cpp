/*
 * Decodes one command frame against an IlvDevice and builds the answer bytes. IlvAnswer first
 * checks that the frame holds the value its length byte announces, then switches on the
 * identifier; container access goes on to readData and writeData, which share one range check. A
 * refusal is a three-byte answer, and the device changes only after a command's checks have
 * passed. Nothing here takes a lock, so callers that share a device between threads must serialise
 * their calls.
 */
#include "IlvEngine.h"

#include <stddef.h>

namespace dravik_emulator {

namespace {

// Low byte first: 0x34 0x12 gives 0x1234. The caller must have checked that two bytes are there.
uint16_t readU16(const unsigned char* i_bytes) {
  return (uint16_t)(i_bytes[0] | (i_bytes[1] << 8));
}

void appendU32(std::vector<unsigned char>& io_answer, uint32_t i_value) {
  for (int l_i = 0; l_i < 4; ++l_i) io_answer.push_back((unsigned char)(i_value >> (8 * l_i)));
}

std::vector<unsigned char> answer(unsigned char i_id, unsigned char i_status) {
  return std::vector<unsigned char>{i_id, 1, i_status};
}

// Container access checks: known container, address range inside it.
bool inside(const IlvDevice& i_device, int i_container, int i_address, int i_count) {
  // Must come before the size check, which indexes the array with this number.
  if (i_container < 0 || i_container >= ILV_CONTAINER_COUNT) return false;
  // The sum is taken in int: a 16-bit address plus a one-byte count cannot wrap round to a small
  // value. A count of 0 passes even at the address just past the end.
  return i_address + i_count <= (int)i_device.m_containers[i_container].size();
}

std::vector<unsigned char> readData(IlvDevice& io_device, const unsigned char* i_value, int i_l) {
  if (i_l != 4) return answer(0x10, ILV_STATUS_MALFORMED);
  const int l_container = i_value[0];
  const int l_address = readU16(i_value + 1);
  const int l_count = i_value[3];
  // With 61 data bytes the whole answer is 64 bytes: identifier, length, status and data.
  if (l_count > 61) return answer(0x10, ILV_STATUS_BAD_PARAMETER);
  if (!inside(io_device, l_container, l_address, l_count))
    return answer(0x10, ILV_STATUS_BAD_ADDRESS);
  std::vector<unsigned char> l_answer = answer(0x10, ILV_STATUS_OK);
  const std::vector<unsigned char>& l_bytes = io_device.m_containers[l_container];
  l_answer.insert(l_answer.end(), l_bytes.begin() + l_address,
                  l_bytes.begin() + l_address + l_count);
  // The answer started with a length of 1 for the status alone; 4 data bytes make it 5.
  l_answer[1] = (unsigned char)(1 + l_count);
  return l_answer;
}

std::vector<unsigned char> writeData(IlvDevice& io_device, const unsigned char* i_value, int i_l) {
  // The length test comes first so that the count byte exists when it is read. The count must then
  // fill the value exactly: a count of 2 needs a length of 6.
  if (i_l < 4 || i_value[3] + 4 != i_l) return answer(0x11, ILV_STATUS_MALFORMED);
  const int l_container = i_value[0];
  const int l_address = readU16(i_value + 1);
  const int l_count = i_value[3];
  if (!inside(io_device, l_container, l_address, l_count))
    return answer(0x11, ILV_STATUS_BAD_ADDRESS);
  for (int l_i = 0; l_i < l_count; ++l_i)
    io_device.m_containers[l_container][(size_t)(l_address + l_i)] = i_value[4 + l_i];
  return answer(0x11, ILV_STATUS_OK);
}

}  // namespace

// Numbers without a case of their own get 256, even those outside the container range, so the
// result does not tell whether a container exists.
int IlvContainerSize(int i_number) {
  switch (i_number) {
    case 0: return 64;
    case 3: return 56;
    case 5: return 13500;
    default: return 256;
  }
}

std::vector<unsigned char> IlvAnswer(IlvDevice& io_device, const unsigned char* i_frame,
                                     int i_length) {
  if (!i_frame || i_length < 2) return answer(i_length > 0 ? i_frame[0] : 0, ILV_STATUS_MALFORMED);
  const unsigned char l_id = i_frame[0];
  const int l_l = i_frame[1];
  // Bytes after the announced value are tolerated and ignored; only a frame that is too short is
  // refused.
  if (l_l + 2 > i_length) return answer(l_id, ILV_STATUS_MALFORMED);
  const unsigned char* l_value = i_frame + 2;
  switch (l_id) {
    case 0x20: {  // LED: index, colour, lighting
      if (l_l != 3) return answer(l_id, ILV_STATUS_MALFORMED);
      if (l_value[0] >= ILV_LED_COUNT || l_value[1] > 2 || l_value[2] > 2)
        return answer(l_id, ILV_STATUS_BAD_PARAMETER);
      // Colour 2 with lighting 1 is stored as 9; lighting stays below 4, so the two fields cannot
      // overlap.
      io_device.m_ledState[l_value[0]] = (l_value[1] << 2) | l_value[2];
      return answer(l_id, ILV_STATUS_OK);
    }
    case 0x21:  // buzzer: frequency, duration
      if (l_l != 4) return answer(l_id, ILV_STATUS_MALFORMED);
      io_device.m_buzzerFrequency = readU16(l_value);
      io_device.m_buzzerDuration = readU16(l_value + 2);
      return answer(l_id, ILV_STATUS_OK);
    case 0x30: io_device.m_streaming = true; return answer(l_id, ILV_STATUS_OK);
    case 0x31: io_device.m_streaming = false; return answer(l_id, ILV_STATUS_OK);
    case 0x32:
      if (l_l != 1) return answer(l_id, ILV_STATUS_MALFORMED);
      if (l_value[0] > 3) return answer(l_id, ILV_STATUS_BAD_PARAMETER);
      // The range check ran first, so mode 4 is a bad parameter even while streaming.
      if (io_device.m_streaming && io_device.m_refuseModeWhileStreaming)
        return answer(l_id, ILV_STATUS_STREAMING);
      io_device.m_deviceMode = l_value[0];
      return answer(l_id, ILV_STATUS_OK);
    case 0x10: return readData(io_device, l_value, l_l);
    case 0x11: return writeData(io_device, l_value, l_l);
    case 0x60:
    case 0x61: {
      // Length 5 is the status plus the four counter bytes that appendU32 adds, lowest first.
      std::vector<unsigned char> l_answer{l_id, 5, ILV_STATUS_OK};
      appendU32(l_answer, l_id == 0x60 ? io_device.m_totalTime : io_device.m_eventCount);
      return l_answer;
    }
    case 0x70:
      return std::vector<unsigned char>{l_id, 3, ILV_STATUS_OK,
                                        (unsigned char)(io_device.m_autotestReport & 0xFF),
                                        (unsigned char)(io_device.m_autotestReport >> 8)};
    default: return answer(l_id, ILV_STATUS_UNKNOWN);
  }
}

}  // namespace dravik_emulator
