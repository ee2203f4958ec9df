// The control API of one emulated scanner.
#include "ScannerState.h"

namespace dravik_emulator {

// The worker starts in the body, once m_state is complete, because run() reads that state through
// the pointer. A new scanner is off the bus until replug.
Scanner::Scanner(const ScannerConfig& i_config) : m_state(new ScannerState(this, i_config)) {
  m_state->m_worker = std::thread([this] { m_state->run(); });
}

// The worker is joined before the leftover requests are completed, so the two never handle the
// same request at once. hostRelease ignores its argument, so 0 will do.
Scanner::~Scanner() {
  {
    std::lock_guard<std::mutex> l_lock(m_state->m_lock);
    m_state->m_quit = true;
    m_state->m_wake.notify_all();
  }
  m_state->m_worker.join();
  hostRelease(0);
}

// Identity and instance name are copied before leaveBus, which raises the generation that the name
// ends in. With generation 1 the removal is announced as "..._1", although the scanner already
// stands at 2.
void Scanner::unplug() {
  std::unique_lock<std::mutex> l_lock(m_state->m_lock);
  ScannerState& l_s = *m_state;
  // This comes before the early return so that unplugging also cancels a pending return from a
  // renumeration, when the scanner is already off the bus.
  l_s.m_hasReappearTime = false;
  if (!l_s.m_plugged) return;
  uint16_t l_vendor = 0;
  uint16_t l_product = 0;
  l_s.identity(&l_vendor, &l_product);
  const std::string l_instance = l_s.instanceName();
  std::vector<StreamRequest*> l_done;
  l_s.leaveBus(l_done, BDS_USB_NO_DEVICE);
  // Completion callbacks and plug listeners may call back into this scanner, and m_lock is not
  // recursive, so both run after it is released.
  l_lock.unlock();
  ScannerState::complete(l_done);
  l_s.announce(BDS_USB_REMOVAL, l_vendor, l_product, l_instance);
}

// Counts as a power cycle: powerUp(false) goes back to the stored firmware choice. The name is
// read afterwards so that it carries the new generation. A scanner already on the bus is left as
// it is and nothing is announced.
void Scanner::replug(bool i_announce) {
  std::unique_lock<std::mutex> l_lock(m_state->m_lock);
  ScannerState& l_s = *m_state;
  if (l_s.m_plugged) return;
  l_s.m_hasReappearTime = false;
  l_s.powerUp(false);
  uint16_t l_vendor = 0;
  uint16_t l_product = 0;
  l_s.identity(&l_vendor, &l_product);
  const std::string l_instance = l_s.instanceName();
  l_lock.unlock();
  if (i_announce) l_s.announce(BDS_USB_ARRIVAL, l_vendor, l_product, l_instance);
}

bool Scanner::plugged() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_plugged;
}

void Scanner::setTimeline(const std::vector<SceneStep>& i_steps, bool i_loop) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_timeline = i_steps;
  m_state->m_loop = i_loop;
  m_state->m_sceneFrame = 0;
  ++m_state->m_timelineVersion;
}

// Zero, negative and NaN rates are all stored as 0. The due time moves to now and the worker is
// woken, so that a wait set up for the old rate does not hold back the new one.
void Scanner::setFrameRate(double i_framesPerSecond) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_framesPerSecond = i_framesPerSecond > 0.0 ? i_framesPerSecond : 0.0;
  m_state->m_nextFrameAt = Clock::now();
  m_state->m_wake.notify_all();
}

void Scanner::setBrightness(unsigned char i_white) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_white = i_white;
}

void Scanner::stallStreamTransfers(int i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_stallStream = i_count;
}

// hostBulk uses up one count for each command it stalls. A new count replaces what was left of the
// old one, and 0 ends the fault.
void Scanner::stallCommands(int i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_stallCommands = i_count;
}

void Scanner::failEepromReads(int i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_failEepromReads = i_count;
}

void Scanner::hangStreamTransfers(int i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_hangStream = i_count;
}

// The command itself is still recorded and carried out; only its answer is thrown away in
// queueAnswer.
void Scanner::dropAnswers(int i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_dropAnswers = i_count;
}

// A late answer also holds back those behind it, since hostBulk looks only at the front of the
// queue. With 200 ms and a count of 1, the second answer is ready at once but is read after the
// first.
void Scanner::delayAnswers(int i_delayMs, int i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_delayMs = i_delayMs;
  m_state->m_delayAnswers = i_count;
}

// Holds until changed, unlike the counted faults. Values outside 0 to 255 are stored as -1, which
// means no override, so 256 or -1 restores the real status.
void Scanner::setAnswerStatus(unsigned char i_id, int i_status) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_statusOverride[i_id] = (i_status >= 0 && i_status <= 255) ? i_status : -1;
}

// The chunks share one buffer: 3 chunks of 100 bytes hold three references to the same 100 bytes.
// Each segment ends its transfer, so the chunks are not joined into a longer one.
void Scanner::injectShortChunks(int i_count, int i_bytes) {
  if (i_count <= 0 || i_bytes <= 0) return;
  auto l_bytes = std::make_shared<const std::vector<unsigned char>>((size_t)i_bytes, 0x55);
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  for (int l_i = 0; l_i < i_count; ++l_i) {
    Segment l_segment;
    l_segment.m_data = l_bytes;
    l_segment.m_length = (size_t)i_bytes;
    l_segment.m_endsTransfer = true;
    m_state->m_stream.push(l_segment);
  }
  m_state->m_wake.notify_all();
}

void Scanner::skipFrameNumbers(uint32_t i_count) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_skipFrames = i_count;
}

// A flag of its own arms the fault, so that keeping 0 pixels differs from no truncation.
void Scanner::truncateNextFrame(uint32_t i_pixelsKept) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_truncateNext = true;
  m_state->m_truncateKept = i_pixelsKept;
}

void Scanner::setIsoPacketMask(uint64_t i_mask) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_isoMask = i_mask;
}

const ScannerConfig& Scanner::config() const { return m_state->m_config; }

// Changes only the byte the host can read; config() still shows the sensor id the scanner was
// built with.
void Scanner::setSensorId(unsigned char i_sensorId) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_ilv.m_containers[3][0] = i_sensorId;
}

std::vector<unsigned char> Scanner::container(int i_number) const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (i_number < 0 || i_number >= ILV_CONTAINER_COUNT) return {};
  return m_state->m_ilv.m_containers[i_number];
}

// The container keeps its size. Given 3 bytes, a container of 8 gets zeros in bytes 3 to 7; bytes
// past its end are ignored.
void Scanner::setContainer(int i_number, const std::vector<unsigned char>& i_bytes) {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  if (i_number < 0 || i_number >= ILV_CONTAINER_COUNT) return;
  std::vector<unsigned char>& l_container = m_state->m_ilv.m_containers[i_number];
  for (size_t l_i = 0; l_i < l_container.size(); ++l_i)
    l_container[l_i] = l_i < i_bytes.size() ? i_bytes[l_i] : 0;
}

std::vector<std::vector<unsigned char>> Scanner::commands() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_commands;
}

std::vector<VendorRequest> Scanner::vendorRequests() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_vendorRequests;
}

// Clears the records in memory; a file named by m_commandRecord keeps its lines.
void Scanner::clearRecords() {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  m_state->m_commands.clear();
  m_state->m_vendorRequests.clear();
}

bool Scanner::streaming() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_ilv.m_streaming;
}

int Scanner::deviceMode() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_ilv.m_deviceMode;
}

uint32_t Scanner::framesSent() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_framesSent;
}

uint32_t Scanner::lastFrameNumber() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_frameNumber;
}

int Scanner::queuedStreamTransfers() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return (int)m_state->m_pending.size();
}

// hostAbort leaves these requests alone; leaveBus and hostRelease complete them.
int Scanner::hungStreamTransfers() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return (int)m_state->m_hung.size();
}

int Scanner::ledState(int i_index) const {
  if (i_index < 0 || i_index >= ILV_LED_COUNT) return -1;
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_ilv.m_ledState[i_index];
}

// Can be true while the host still sees the blank controller, because the enumerated identity
// changes only in powerUp.
bool Scanner::firmwareRunning() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_firmwareRunning;
}

std::vector<unsigned char> Scanner::eeprom() const {
  std::lock_guard<std::mutex> l_lock(m_state->m_lock);
  return m_state->m_eeprom;
}

}  // namespace dravik_emulator
