// Power-up, bus presence and identity of one emulated scanner.
#include "ScannerState.h"

#include "BDS_UsbIds.h"
#include "DefaultModel.h"

#include <stdio.h>
#include <string.h>

namespace dravik_emulator {

ScannerState::ScannerState(Scanner* i_owner, const ScannerConfig& i_config)
    : m_owner(i_owner), m_config(i_config), m_renderer(DefaultModel()) {
  // 0 is a status that can be forced, so "no override" needs a value outside 0 to 255.
  for (int& l_status : m_statusOverride) l_status = -1;
  m_framesPerSecond = i_config.m_framesPerSecond;
  m_ram.assign(EMULATOR_RAM_SIZE, 0);
  m_eeprom.assign(EMULATOR_EEPROM_SIZE, 0xFF);
  m_firmwareStored = !i_config.m_blank;
  if (!i_config.m_blank) {
    // bootIdentity looks for the first byte and then reads both ids low byte first: an id of
    // 0x1234 is stored as 0x34, 0x12.
    const unsigned char l_header[8] = {0xC0,
                                       SCANNER_VENDOR_ID & 0xFF,
                                       SCANNER_VENDOR_ID >> 8,
                                       SCANNER_PRODUCT_ID & 0xFF,
                                       SCANNER_PRODUCT_ID >> 8,
                                       0,
                                       0,
                                       0};
    memcpy(m_eeprom.data(), l_header, sizeof(l_header));
  }
  for (int l_c = 0; l_c < ILV_CONTAINER_COUNT; ++l_c)
    m_ilv.m_containers[l_c].assign((size_t)IlvContainerSize(l_c), 0);
  m_ilv.m_containers[0][8] = 0x01;  // hardware revision
  // Built before the manufacturing container, which carries its length. Without a block that
  // length is 0 and container 5 keeps its zeros.
  const std::vector<unsigned char> l_block = i_config.m_calibrationBlock
                                                 ? CalibrationContainer(DefaultModel())
                                                 : std::vector<unsigned char>();
  if (!l_block.empty()) m_ilv.m_containers[5] = l_block;
  m_ilv.m_containers[3] = ManufacturingContainer(i_config.m_sensorId, i_config.m_layout,
                                                 l_block.empty() ? 0 : (uint16_t)l_block.size(),
                                                 DefaultAreas());
  m_ilv.m_autotestReport = i_config.m_autotestReport;
  m_ilv.m_totalTime = i_config.m_totalTime;
  m_ilv.m_eventCount = i_config.m_eventCount;
  m_ilv.m_refuseModeWhileStreaming = i_config.m_refuseModeWhileStreaming;
  // Must follow the sizing of the containers, since it writes into container 0.
  setRunningVersion(i_config.m_firmwareVersion);
}

// One byte for each part, highest first: 0x010203 becomes 1, 2, 3. Bits above the lowest 24 are
// dropped.
void ScannerState::setRunningVersion(uint32_t i_version) {
  m_ilv.m_containers[0][0] = (unsigned char)(i_version >> 16);
  m_ilv.m_containers[0][1] = (unsigned char)(i_version >> 8);
  m_ilv.m_containers[0][2] = (unsigned char)i_version;
}

void ScannerState::identity(uint16_t* o_vendor, uint16_t* o_product) const {
  *o_vendor = m_enumeratedVendor;
  *o_product = m_enumeratedProduct;
}

// Running firmware wins over the EEPROM, and the EEPROM over the blank ids. EEPROM bytes rewritten
// by the host therefore show only when the scanner next enumerates without firmware.
void ScannerState::bootIdentity(uint16_t* o_vendor, uint16_t* o_product) const {
  if (m_firmwareRunning) {
    *o_vendor = SCANNER_VENDOR_ID;
    *o_product = SCANNER_PRODUCT_ID;
  } else if (m_eeprom[0] == 0xC0) {  // the boot ROM takes the identity from the EEPROM
    *o_vendor = (uint16_t)(m_eeprom[1] | (m_eeprom[2] << 8));
    *o_product = (uint16_t)(m_eeprom[3] | (m_eeprom[4] << 8));
  } else {
    *o_vendor = BLANK_CONTROLLER_VENDOR_ID;
    *o_product = BLANK_CONTROLLER_PRODUCT_ID;
  }
}

// The generation rejects callers from an earlier stay; m_plugged rejects one who read the current
// number while the scanner was off the bus.
bool ScannerState::hostCanReach(uint64_t i_generation) const {
  return m_plugged && i_generation == m_generation;
}

// Only collects the requests: the caller must pass io_done to complete() after releasing m_lock.
// RAM, EEPROM, records and frame numbers are kept.
void ScannerState::leaveBus(std::vector<StreamRequest*>& io_done, int i_status) {
  m_plugged = false;
  ++m_generation;
  for (StreamRequest* l_request : m_pending) {
    l_request->m_status = i_status;
    io_done.push_back(l_request);
  }
  for (StreamRequest* l_request : m_hung) {
    l_request->m_status = i_status;
    io_done.push_back(l_request);
  }
  m_pending.clear();
  m_hung.clear();
  m_stream.clear();
  m_answerQueue.clear();
  m_ilv.m_streaming = false;
  m_altSetting = 0;
  // Wakes hostBulk reads that wait for an answer; they find the generation changed and return
  // BDS_USB_NO_DEVICE instead of sleeping until their timeout.
  m_answers.notify_all();
}

// A power cycle drops firmware that was only loaded into RAM, while a renumeration keeps it
// running.
void ScannerState::powerUp(bool i_renumeration) {
  if (!i_renumeration) {
    m_firmwareRunning = m_firmwareStored;
    // Loaded firmware may have put its own version into container 0, so the configured one is
    // written back.
    if (m_firmwareRunning) setRunningVersion(m_config.m_firmwareVersion);
  }
  m_cpuHeld = false;
  m_ilv.m_streaming = false;
  m_ilv.m_deviceMode = 0;
  for (int& l_led : m_ilv.m_ledState) l_led = 0;
  m_altSetting = 0;
  m_plugged = true;
  ++m_generation;
  // These copies are what the host sees until the next arrival. They come after the firmware
  // choice above because bootIdentity depends on it.
  m_enumeratedRunning = m_firmwareRunning;
  bootIdentity(&m_enumeratedVendor, &m_enumeratedProduct);
}

// Scans the RAM for the first marker and takes the version from the 3 bytes after it. The loop
// bound keeps those bytes inside: with an 8-byte marker and 0x4000 bytes of RAM the last position
// tried is 0x3FF5. Without a marker, the running flag and version stay unchanged.
void ScannerState::startFirmware() {
  const size_t l_markerLength = strlen(EMULATOR_FIRMWARE_MARKER);
  for (size_t l_at = 0; l_at + l_markerLength + 3 <= m_ram.size(); ++l_at) {
    if (memcmp(m_ram.data() + l_at, EMULATOR_FIRMWARE_MARKER, l_markerLength) == 0) {
      const unsigned char* l_v = m_ram.data() + l_at + l_markerLength;
      setRunningVersion(((uint32_t)l_v[0] << 16) | ((uint32_t)l_v[1] << 8) | l_v[2]);
      m_firmwareRunning = true;
      return;
    }
  }
  // Anything else in RAM is not a program this controller can run for us.
}

// The order matters to the counters: a dropped answer returns before the delay is looked at, so it
// does not use one up.
void ScannerState::queueAnswer(std::vector<unsigned char> i_answer, unsigned char i_id) {
  // The status is byte 2 of an answer; shorter answers have none to replace.
  if (m_statusOverride[i_id] >= 0 && i_answer.size() > 2)
    i_answer[2] = (unsigned char)m_statusOverride[i_id];
  if (m_dropAnswers > 0) {
    --m_dropAnswers;
    return;
  }
  TimedAnswer l_answer;
  l_answer.m_bytes = std::move(i_answer);
  l_answer.m_readyAt = Clock::now();
  if (m_delayAnswers > 0) {
    --m_delayAnswers;
    l_answer.m_readyAt += std::chrono::milliseconds(m_delayMs);
  }
  m_answerQueue.push_back(std::move(l_answer));
  m_answers.notify_all();
}

// The file is opened and closed for each command, so a line is written out before the next
// command. If it cannot be opened, the record in memory remains. Bytes 1 and 255 give the line "01
// ff".
void ScannerState::recordCommand(const unsigned char* i_frame, int i_length) {
  m_commands.emplace_back(i_frame, i_frame + i_length);
  if (m_config.m_commandRecord.empty()) return;
  FILE* l_file = fopen(m_config.m_commandRecord.c_str(), "a");
  if (!l_file) return;
  for (int l_i = 0; l_i < i_length; ++l_i) fprintf(l_file, l_i ? " %02x" : "%02x", i_frame[l_i]);
  fputc('\n', l_file);
  fclose(l_file);
}

// The generation makes the name differ between stays: serial "ABC" at generation 3 gives "ABC_3",
// or "0_3" without running firmware.
std::string ScannerState::instanceName() const {
  return (m_firmwareRunning ? m_config.m_serial : std::string("0")) + "_" +
         std::to_string(m_generation);
}

// A request is not touched after its callback, which may therefore free it or submit it again.
// Call without m_lock, which hostSubmit takes.
void ScannerState::complete(std::vector<StreamRequest*>& io_done) {
  for (StreamRequest* l_request : io_done)
    if (l_request->m_complete) l_request->m_complete(l_request, l_request->m_context);
  io_done.clear();
}

// The text passed on is the caller's string, so a listener that needs it after the call must copy
// it.
void ScannerState::announce(int i_event, uint16_t i_vendor, uint16_t i_product,
                            const std::string& i_instance) {
  BusAnnounce(i_event, i_vendor, i_product, i_instance.c_str());
}

}  // namespace dravik_emulator
