// The emulated scanner: a software model of the Dravik on an emulated USB bus, good enough for
// every test above the USB layer. Tests drive it in-process through this API; programs describe
// it in the scenario file named by $DRAVIK_EMULATOR (see emulator/scenario/Scenario.h).
//
// A Scanner outlives its plugging: unplug() and replug() take it off the bus and put it back.
// The emulated USB back-end (platform/usb/emulated) reaches it through EmulatorHost.h.
#pragma once

#include <stdint.h>

#include "BDS_Usb.h"

#include <memory>
#include <string>
#include <vector>

namespace dravik_emulator {

// A finger on the glass, in output pixels of the corrected 1600 x 1500 image.
struct Finger {
  double m_x;               // centre column
  double m_y;               // centre row
  double m_width = 170.0;   // extent along the rows
  double m_height = 420.0;  // extent along the columns
};

enum class SceneKind {
  Empty,    // bright uniform field, the empty glass
  Fingers,  // the fingers of the step on the bright field
  Smudge,   // bright field with a dirty patch
};

// One step of the timeline: what the glass shows for m_frames frames.
struct SceneStep {
  uint32_t m_frames = 1;
  SceneKind m_kind = SceneKind::Empty;
  std::vector<Finger> m_fingers;
};

// i_count fingers (1 to 4, or 2 thumbs) in their standard places, centred 400 pixels apart.
std::vector<Finger> standardFingers(int i_count);
// Empty glass for i_emptyFrames, the fingers arriving (offset) for i_arriveFrames, settled for
// i_holdFrames, then leaving (empty again, held).
std::vector<SceneStep> fingerTimeline(int i_count, uint32_t i_emptyFrames, uint32_t i_arriveFrames,
                                      uint32_t i_holdFrames);

struct ScannerConfig {
  std::string m_manufacturer = "Talvex";
  std::string m_product = "Dravik";
  std::string m_serial = "DRV100-000001";
  unsigned char m_sensorId = 0x80;  // container 3 byte 0: 0x80, 0x81, 0xC3, 0 or anything
  unsigned char m_layout = 1;       // container 3 byte 1
  bool m_calibrationBlock = true;   // container 5 holds the block of the default model
  // Version of the firmware that the scanner runs (container 0 bytes 0..2, big-endian).
  uint32_t m_firmwareVersion = 0x020100;
  // Starts as a blank controller: no firmware, blank EEPROM, the blank controller's identity.
  bool m_blank = false;
  int m_altSettings = 1;  // alternate settings beyond 0 (setting n > 0 streams isochronously)
  bool m_commandEndpoints = true;  // bulk 0x01 and 0x81 present (false: only 0x81)
  double m_framesPerSecond = 6.0;  // 0: as fast as the host takes the stream
  uint16_t m_autotestReport = 0;
  uint32_t m_totalTime = 0x1000;  // GetTotalTime answer (quarter units)
  uint32_t m_eventCount = 7;
  int m_renumerationDelayMs = 20;          // time off the bus after a renumeration request
  bool m_refuseModeWhileStreaming = true;  // SelectMode answers 0xA1 while streaming
  // A file that gets one line per command frame received, its bytes in hex: the record of
  // commands() for a test that cannot reach this process's emulator (empty: none).
  std::string m_commandRecord;
};

// One vendor request as the device saw it.
struct VendorRequest {
  uint8_t m_requestType;
  uint8_t m_request;
  uint16_t m_value;
  uint16_t m_index;
  std::vector<unsigned char> m_data;  // OUT data, or the IN bytes returned
};

struct ScannerState;  // internal

// A queued stream transfer as the device fills it. The device calls m_complete once, on one of
// its own threads and without holding its locks, after which it no longer touches the request.
struct StreamRequest {
  unsigned char m_address = 0;
  unsigned char* m_buffer = nullptr;
  int m_size = 0;
  int m_packets = 0;  // 0 bulk, else isochronous packets of m_size / m_packets bytes
  int m_status = 0;   // BDS_USB_OK or a failure
  int m_length = 0;   // bytes delivered (isochronous: the sum of the packets)
  int m_packetLengths[BDS_USB_MAX_PACKETS] = {};
  void (*m_complete)(StreamRequest* i_request, void* i_context) = nullptr;
  void* m_context = nullptr;
};

class Scanner {
 public:
  explicit Scanner(const ScannerConfig& i_config);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // ---- bus ---------------------------------------------------------------------------------
  void unplug();
  // A power cycle: comes back as its EEPROM and firmware storage say. i_announce false puts it
  // on the bus as if it had been there before anyone listened (no arrival event).
  void replug(bool i_announce = true);
  bool plugged() const;

  // ---- images ------------------------------------------------------------------------------
  void setTimeline(const std::vector<SceneStep>& i_steps, bool i_loop = false);
  void setFrameRate(double i_framesPerSecond);
  // Recalibrate the white field: grey of the empty glass (default 235) and the black level.
  void setBrightness(unsigned char i_white);

  // ---- faults ------------------------------------------------------------------------------
  void stallStreamTransfers(int i_count);         // the next stream transfers fail with a stall
  void stallCommands(int i_count);                // the next command frames are refused (stall)
  void failEepromReads(int i_count);              // the next EEPROM reads are refused (stall)
  void hangStreamTransfers(int i_count);          // the next stream transfers never complete
  void dropAnswers(int i_count);                  // the next commands get no answer
  void delayAnswers(int i_delayMs, int i_count);  // ... get it after i_delayMs
  // Forces the status byte of every answer to command i_id (-1 clears it).
  void setAnswerStatus(unsigned char i_id, int i_status);
  // Chunks of i_bytes (< 32 for an electrostatic burst), each ending its own transfer.
  void injectShortChunks(int i_count, int i_bytes);
  void skipFrameNumbers(uint32_t i_count);        // the next frame number jumps by i_count
  void truncateNextFrame(uint32_t i_pixelsKept);  // the next frame stops early
  // Isochronous packets whose bit is clear carry nothing (default all set).
  void setIsoPacketMask(uint64_t i_mask);

  // ---- state and records -------------------------------------------------------------------
  const ScannerConfig& config() const;
  void setSensorId(unsigned char i_sensorId);  // rewrites container 3 byte 0
  std::vector<unsigned char> container(int i_number) const;
  void setContainer(int i_number, const std::vector<unsigned char>& i_bytes);
  std::vector<std::vector<unsigned char>> commands() const;  // ILV frames received
  std::vector<VendorRequest> vendorRequests() const;
  void clearRecords();
  bool streaming() const;
  int deviceMode() const;
  uint32_t framesSent() const;
  uint32_t lastFrameNumber() const;
  // Stream transfers the host queued that wait for the image stream, and those a hang fault
  // took (they never complete, until the host releases the device).
  int queuedStreamTransfers() const;
  int hungStreamTransfers() const;
  int ledState(int i_index) const;  // (colour << 2) | lighting, -1 for a bad index
  bool firmwareRunning() const;
  std::vector<unsigned char> eeprom() const;

  // ---- USB side, for the emulated back-end ---------------------------------------------------
  // i_generation names one stay on the bus; every call for an older one fails (no device).
  // Results are those of BDS_Usb.h.
  uint64_t generation() const;
  bool hostPresent(uint64_t i_generation) const;
  int hostIds(uint64_t i_generation, uint16_t* o_vendor, uint16_t* o_product) const;
  int hostReset(uint64_t i_generation);
  int hostAltSettingCount(uint64_t i_generation) const;
  int hostCurrentAltSetting(uint64_t i_generation) const;
  int hostSelectAltSetting(uint64_t i_generation, int i_setting);
  int hostEndpoints(uint64_t i_generation, BDS_UsbEndpoint* o_endpoints, int i_capacity) const;
  int hostString(uint64_t i_generation, int i_which, char* o_text, int i_size) const;
  int hostBulk(uint64_t i_generation, unsigned char i_address, unsigned char* io_data, int i_length,
               unsigned int i_timeoutMs, int* o_transferred);
  int hostControl(uint64_t i_generation, uint8_t i_requestType, uint8_t i_request, uint16_t i_value,
                  uint16_t i_index, unsigned char* io_data, uint16_t i_length);
  int hostSubmit(uint64_t i_generation, StreamRequest* io_request);
  int hostAbort(uint64_t i_generation, unsigned char i_address);
  // The host lets go of the device: every request still queued completes, hung ones too.
  void hostRelease(uint64_t i_generation);

  std::unique_ptr<ScannerState> m_state;  // internal
};

// ---- the bus ---------------------------------------------------------------------------------
// Puts a new scanner on the bus (after those already there) and reports its arrival.
std::shared_ptr<Scanner> plugScanner(const ScannerConfig& i_config = ScannerConfig());
// The scanners the emulator knows, plugged or not.
std::vector<std::shared_ptr<Scanner>> scanners();
// Takes every scanner off the bus and forgets them (a test's clean start).
void resetBus();

// ---- USB side of the bus ---------------------------------------------------------------------
struct Port {
  std::shared_ptr<Scanner> m_scanner;
  uint64_t m_generation;
};
// The plugged scanners in plug order. The first call of a process that has set up no scanner
// plugs those of $DRAVIK_EMULATOR, or one default scanner.
std::vector<Port> hostPorts();
// i_event is BDS_USB_ARRIVAL or BDS_USB_REMOVAL; i_instance tells one stay on the bus apart.
typedef void (*PlugListener)(int i_event, uint16_t i_vendor, uint16_t i_product,
                             const char* i_instance, void* i_context);
int addPlugListener(PlugListener i_listener, void* i_context);
// Returns once no call of the listener runs any more.
void removePlugListener(int i_id);

}  // namespace dravik_emulator
