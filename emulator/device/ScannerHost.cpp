// What the host sees of the scanner on the bus: identity, endpoints, strings, command
// exchanges, vendor requests and the queued stream transfers.
#include "BDS_UsbIds.h"
#include "ScannerState.h"

#include <string.h>

namespace dravik_emulator {

namespace {

// In a USB endpoint address bit 7 gives the direction: 0x81 is endpoint 1 towards the host, 0x01
// the same number away from it.
const unsigned char kCommandOut = 0x01;
const unsigned char kAnswerIn = 0x81;
const unsigned char kStreamIn = 0x82;

// Needs i_size of at least 1. Longer text is cut to leave room for the terminator: "ABCDE" with a
// size of 4 becomes "ABC".
void copyText(const std::string& i_text, char* o_text, int i_size) {
  const size_t l_n = i_text.size() < (size_t)(i_size - 1) ? i_text.size() : (size_t)(i_size - 1);
  memcpy(o_text, i_text.data(), l_n);
  o_text[l_n] = '\0';
}

}  // namespace

// Both leaveBus and powerUp raise the number, so a value taken during one stay on the bus does not
// match a later one: plugged at 1, gone at 2, back at 3. The host calls pass it in to prove that
// they mean the present stay.
uint64_t Scanner::generation() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_generation;
}

bool Scanner::hostPresent(uint64_t i_generation) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->hostCanReach(i_generation);
}

int Scanner::hostIds(uint64_t i_generation, uint16_t* o_vendor, uint16_t* o_product) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (!m_state->hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  m_state->identity(o_vendor, o_product);
  return BDS_USB_OK;
}

// Only the alternate setting goes back. The generation stays, so the host's port remains valid,
// and queued requests and firmware are untouched.
int Scanner::hostReset(uint64_t i_generation) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (!m_state->hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  m_state->m_altSetting = 0;
  return BDS_USB_OK;
}

// Setting 0 is not counted: with a count of 3, hostSelectAltSetting accepts 0 to 3.
int Scanner::hostAltSettingCount(uint64_t i_generation) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (!m_state->hostCanReach(i_generation) || !m_state->m_enumeratedRunning) return 0;
  return m_state->m_config.m_altSettings;
}

int Scanner::hostCurrentAltSetting(uint64_t i_generation) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->hostCanReach(i_generation) ? m_state->m_altSetting : 0;
}

int Scanner::hostSelectAltSetting(uint64_t i_generation, int i_setting) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (!m_state->hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  // A scanner that enumerated without firmware has a count of 0 here, so setting 0 is the only one
  // it accepts.
  const int l_count = m_state->m_enumeratedRunning ? m_state->m_config.m_altSettings : 0;
  if (i_setting < 0 || i_setting > l_count) return BDS_USB_ERROR;
  m_state->m_altSetting = i_setting;
  return BDS_USB_OK;
}

// Returns how many entries were written. A small capacity cuts the list from its end, so 2 gives
// the control endpoint and the one after it. The local list has room for the longest case, which
// is four.
int Scanner::hostEndpoints(uint64_t i_generation, BDS_UsbEndpoint* o_endpoints,
                           int i_capacity) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (!m_state->hostCanReach(i_generation) || i_capacity < 1) return 0;
  BDS_UsbEndpoint l_list[4];
  int l_count = 0;
  l_list[l_count++] = BDS_UsbEndpoint{0x00, BDS_USB_TYPE_CONTROL, 64};
  if (m_state->m_enumeratedRunning) {
    if (m_state->m_config.m_commandEndpoints)
      l_list[l_count++] = BDS_UsbEndpoint{kCommandOut, BDS_USB_TYPE_BULK, 512};
    l_list[l_count++] = BDS_UsbEndpoint{kAnswerIn, BDS_USB_TYPE_BULK, 512};
    // The same address changes its type with the alternate setting. hostSubmit applies the same
    // rule when it checks a request for packets.
    l_list[l_count++] = m_state->m_altSetting == 0
                            ? BDS_UsbEndpoint{kStreamIn, BDS_USB_TYPE_BULK, 512}
                            : BDS_UsbEndpoint{kStreamIn, BDS_USB_TYPE_ISO, 3072};
  }
  const int l_n = l_count < i_capacity ? l_count : i_capacity;
  for (int l_i = 0; l_i < l_n; ++l_i) o_endpoints[l_i] = l_list[l_i];
  return l_n;
}

int Scanner::hostString(uint64_t i_generation, int i_which, char* o_text, int i_size) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  // Cleared before the checks so that the caller holds a terminated string on the error paths too;
  // i_size must be at least 1.
  o_text[0] = '\0';
  if (!m_state->hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  if (!m_state->m_enumeratedRunning) return 0;  // the blank controller has no strings
  const ScannerConfig& l_config = m_state->m_config;
  switch (i_which) {
    case BDS_USB_STRING_MANUFACTURER: copyText(l_config.m_manufacturer, o_text, i_size); break;
    case BDS_USB_STRING_PRODUCT: copyText(l_config.m_product, o_text, i_size); break;
    case BDS_USB_STRING_SERIAL: copyText(l_config.m_serial, o_text, i_size); break;
    default: return BDS_USB_ERROR;
  }
  return (int)strlen(o_text);
}

// A command write runs the command at once and queues its answer, which the host collects with a
// separate read. Both firmware flags must be set: firmware just started through the loader is not
// reachable here until the scanner has enumerated again.
int Scanner::hostBulk(uint64_t i_generation, unsigned char i_address, unsigned char* io_data,
                      int i_length, unsigned int i_timeoutMs, int* o_transferred) {
  std::unique_lock<std::mutex> l_lock(m_state->m_lock);
  ScannerState& l_s = *m_state;
  *o_transferred = 0;
  if (!l_s.hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  if (!l_s.m_enumeratedRunning || !l_s.m_firmwareRunning) return BDS_USB_ERROR;
  if (i_address == kCommandOut && l_s.m_config.m_commandEndpoints) {
    // A stalled command is neither recorded nor carried out, so the host can send it again without
    // side effects.
    if (l_s.m_stallCommands > 0) {
      --l_s.m_stallCommands;
      return BDS_USB_STALL;
    }
    l_s.recordCommand(io_data, i_length);
    // IlvAnswer may switch streaming as a side effect, so the state is compared before and after.
    // On a start the first frame is due now instead of by an old schedule. On a stop the unsent
    // data is dropped, or the next stream would begin with the rest of an old frame.
    const bool l_wasStreaming = l_s.m_ilv.m_streaming;
    std::vector<unsigned char> l_answer = IlvAnswer(l_s.m_ilv, io_data, i_length);
    if (!l_wasStreaming && l_s.m_ilv.m_streaming) l_s.m_nextFrameAt = Clock::now();
    if (l_wasStreaming && !l_s.m_ilv.m_streaming) l_s.m_stream.clear();
    // The first byte of the command selects the status override; an empty command uses entry 0.
    l_s.queueAnswer(std::move(l_answer), i_length > 0 ? io_data[0] : 0);
    l_s.m_wake.notify_all();
    *o_transferred = i_length;
    return BDS_USB_OK;
  }
  if (i_address == kAnswerIn) {
    // The deadline is fixed once, so early or spurious wakeups do not lengthen the timeout.
    const Clock::time_point l_deadline = Clock::now() + std::chrono::milliseconds(i_timeoutMs);
    for (;;) {
      // The wait releases the lock and the scanner may leave the bus meanwhile, so this is checked
      // again on each turn.
      if (!l_s.hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
      const Clock::time_point l_now = Clock::now();
      // Tested before the deadline, so a timeout of 0 still fetches an answer that is ready.
      if (!l_s.m_answerQueue.empty() && l_s.m_answerQueue.front().m_readyAt <= l_now) break;
      if (l_now >= l_deadline) return BDS_USB_TIMEOUT;
      // Sleeps until the deadline or until the front answer is ready, whichever is earlier. With
      // an answer due in 200 ms, a timeout of 1000 ms waits about 200. A timeout of 100 ms ends in
      // BDS_USB_TIMEOUT and leaves the answer queued for a later read.
      Clock::time_point l_until = l_deadline;
      if (!l_s.m_answerQueue.empty() && l_s.m_answerQueue.front().m_readyAt < l_until)
        l_until = l_s.m_answerQueue.front().m_readyAt;
      l_s.m_answers.wait_until(l_lock, l_until);
    }
    const std::vector<unsigned char> l_answer = std::move(l_s.m_answerQueue.front().m_bytes);
    l_s.m_answerQueue.pop_front();
    // The answer has already left the queue, so a second read with a larger buffer does not get
    // it.
    if ((int)l_answer.size() > i_length) return BDS_USB_OVERFLOW;
    memcpy(io_data, l_answer.data(), l_answer.size());
    *o_transferred = (int)l_answer.size();
    return BDS_USB_OK;
  }
  return BDS_USB_ERROR;
}

int Scanner::hostControl(uint64_t i_generation, uint8_t i_requestType, uint8_t i_request,
                         uint16_t i_value, uint16_t i_index, unsigned char* io_data,
                         uint16_t i_length) {
  std::unique_lock<std::mutex> l_lock(m_state->m_lock);
  ScannerState& l_s = *m_state;
  if (!l_s.hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  VendorRequest l_record{i_requestType, i_request, i_value, i_index, {}};
  // Requests that no branch below accepts keep this result.
  int l_result = BDS_USB_STALL;
  if (i_requestType == BDS_USB_VENDOR_OUT && i_request == 0xA0) {  // the boot ROM's loader
    if (i_value == EMULATOR_CPUCS && i_length >= 1) {
      // Bit 0 holds the CPU. Firmware starts only on the change from held to released: the host
      // writes 1, loads the RAM, then writes 0. powerUp clears m_cpuHeld, so a 0 without an
      // earlier 1 starts nothing.
      const bool l_held = (io_data[0] & 1) != 0;
      if (l_s.m_cpuHeld && !l_held) l_s.startFirmware();
      if (l_held) l_s.m_firmwareRunning = false;
      l_s.m_cpuHeld = l_held;
      l_result = i_length;
    } else if ((size_t)i_value + i_length <= l_s.m_ram.size()) {
      // The range check adds in size_t, so the sum cannot wrap at 16 bits: 0xFFFF plus 2 gives
      // 0x10001, which is refused.
      memcpy(l_s.m_ram.data() + i_value, io_data, i_length);
      l_result = i_length;
    }
  } else if (l_s.m_firmwareRunning && i_request == 0xA2 && i_value < l_s.m_eeprom.size()) {
    // Cut at the end of the EEPROM: 16 bytes asked for at offset 250 of 256 move 6, and the result
    // is 6.
    const size_t l_n = (size_t)i_length < l_s.m_eeprom.size() - i_value
                           ? (size_t)i_length
                           : l_s.m_eeprom.size() - i_value;
    // Leaves the result as a stall. EEPROM writes do not use up the count.
    if (i_requestType == BDS_USB_VENDOR_IN && l_s.m_failEepromReads > 0) {
      --l_s.m_failEepromReads;
    } else if (i_requestType == BDS_USB_VENDOR_IN) {
      memcpy(io_data, l_s.m_eeprom.data() + i_value, l_n);
      l_result = (int)l_n;
    } else if (i_requestType == BDS_USB_VENDOR_OUT) {
      memcpy(l_s.m_eeprom.data() + i_value, io_data, l_n);
      l_result = (int)l_n;
    }
  } else if (l_s.m_firmwareRunning && i_requestType == BDS_USB_VENDOR_OUT && i_request == 0xA8) {
    l_result = 0;
  }
  // A read keeps the bytes returned, a write all the bytes sent, even those cut off at the
  // EEPROM's end. Refused requests are recorded without data.
  if (io_data && i_length > 0 && l_result >= 0)
    l_record.m_data.assign(io_data,
                           io_data + (i_requestType == BDS_USB_VENDOR_IN ? l_result : i_length));
  l_s.m_vendorRequests.push_back(l_record);
  if (l_result == 0 && i_request == 0xA8) {
    // Leaves the bus after the status stage and comes back later as the firmware says.
    uint16_t l_vendor = 0;
    uint16_t l_product = 0;
    l_s.identity(&l_vendor, &l_product);
    // Taken before leaveBus raises the generation in the name.
    const std::string l_instance = l_s.instanceName();
    std::vector<StreamRequest*> l_done;
    l_s.leaveBus(l_done, BDS_USB_NO_DEVICE);
    l_s.m_hasReappearTime = true;
    // The worker brings the scanner back at this time, so it is woken to notice it. An unplug or
    // replug before then clears the flag.
    l_s.m_reappearAt = Clock::now() + std::chrono::milliseconds(l_s.m_config.m_renumerationDelayMs);
    l_s.m_wake.notify_all();
    l_lock.unlock();
    ScannerState::complete(l_done);
    l_s.announce(BDS_USB_REMOVAL, l_vendor, l_product, l_instance);
  }
  return l_result;
}

// The queue keeps the caller's pointer, so the request must stay alive until it is completed.
// After an error return it was not queued and gets no callback. Isochronous requests, those with
// packets, are accepted only in a setting above 0, and bulk ones only in setting 0.
int Scanner::hostSubmit(uint64_t i_generation, StreamRequest* io_request) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  ScannerState& l_s = *m_state;
  if (!l_s.hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
  const bool l_iso = l_s.m_altSetting > 0;
  if (!l_s.m_enumeratedRunning || !l_s.m_firmwareRunning || io_request->m_address != kStreamIn ||
      (io_request->m_packets > 0) != l_iso)
    return BDS_USB_ERROR;
  io_request->m_status = BDS_USB_OK;
  io_request->m_length = 0;
  l_s.m_pending.push_back(io_request);
  l_s.m_wake.notify_all();
  return BDS_USB_OK;
}

// Cancels the waiting requests of one endpoint. Hung ones are not searched, and finding none still
// returns BDS_USB_OK.
int Scanner::hostAbort(uint64_t i_generation, unsigned char i_address) {
  std::vector<StreamRequest*> l_done;
  {
    std::lock_guard<std::mutex> l_lock(m_state->m_lock);
    ScannerState& l_s = *m_state;
    if (!l_s.hostCanReach(i_generation)) return BDS_USB_NO_DEVICE;
    for (auto l_it = l_s.m_pending.begin(); l_it != l_s.m_pending.end();) {
      if ((*l_it)->m_address == i_address) {
        (*l_it)->m_status = BDS_USB_CANCELLED;
        (*l_it)->m_length = 0;
        l_done.push_back(*l_it);
        l_it = l_s.m_pending.erase(l_it);
      } else {
        ++l_it;
      }
    }
  }
  // Callbacks run without the lock, so they may submit again.
  ScannerState::complete(l_done);
  return BDS_USB_OK;
}

// Takes the hung requests as well as the waiting ones, and works with the scanner off the bus,
// which the destructor relies on.
void Scanner::hostRelease(uint64_t i_generation) {
  (void)i_generation;  // requests of an older stay were completed when it ended
  std::vector<StreamRequest*> l_done;
  {
    std::lock_guard<std::mutex> l_lock(m_state->m_lock);
    ScannerState& l_s = *m_state;
    for (StreamRequest* l_request : l_s.m_pending) l_done.push_back(l_request);
    for (StreamRequest* l_request : l_s.m_hung) l_done.push_back(l_request);
    for (StreamRequest* l_request : l_done) l_request->m_status = BDS_USB_CANCELLED;
    l_s.m_pending.clear();
    l_s.m_hung.clear();
  }
  ScannerState::complete(l_done);
}

}  // namespace dravik_emulator
