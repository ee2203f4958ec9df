// Inside one emulated scanner: its bus presence, controller (firmware RAM, EEPROM), command
// set, image stream, faults and records. One lock guards it all; one worker thread renders
// frames, fills the host's stream transfers and brings the scanner back after a renumeration.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DravikEmulator.h"
#include "FrameRenderer.h"
#include "IlvEngine.h"
#include "StreamQueue.h"

namespace dravik_emulator {

typedef std::chrono::steady_clock Clock;

#define EMULATOR_RAM_SIZE 0x4000
#define EMULATOR_EEPROM_SIZE 256
#define EMULATOR_CPUCS 0xE600
// The firmware image announces itself with this marker followed by its 3 version bytes.
#define EMULATOR_FIRMWARE_MARKER "DRAVIKFW"

struct TimedAnswer {
  std::vector<unsigned char> m_bytes;
  Clock::time_point m_readyAt;
};

struct ScannerState {
  explicit ScannerState(Scanner* i_owner, const ScannerConfig& i_config);

  Scanner* m_owner;
  ScannerConfig m_config;
  FrameRenderer m_renderer;
  mutable std::mutex m_lock;
  std::condition_variable m_wake;     // the worker
  std::condition_variable m_answers;  // host reads of command answers

  // bus
  bool m_plugged = false;
  uint64_t m_generation = 0;
  bool m_hasReappearTime = false;
  Clock::time_point m_reappearAt;
  int m_altSetting = 0;

  // controller
  bool m_firmwareRunning = false;
  // What the host enumerated: the descriptors stay those of the last arrival on the bus.
  bool m_enumeratedRunning = false;
  uint16_t m_enumeratedVendor = 0;
  uint16_t m_enumeratedProduct = 0;
  bool m_firmwareStored = false;  // boots into its firmware at power-up
  bool m_cpuHeld = false;
  std::vector<unsigned char> m_ram;
  std::vector<unsigned char> m_eeprom;

  // command set and answers
  IlvDevice m_ilv;
  std::deque<TimedAnswer> m_answerQueue;

  // faults
  int m_stallStream = 0;
  int m_stallCommands = 0;
  int m_failEepromReads = 0;
  int m_hangStream = 0;
  int m_dropAnswers = 0;
  int m_delayAnswers = 0;
  int m_delayMs = 0;
  int m_statusOverride[256];
  uint32_t m_skipFrames = 0;
  bool m_truncateNext = false;
  uint32_t m_truncateKept = 0;
  uint64_t m_isoMask = ~0ull;

  // stream
  std::deque<StreamRequest*> m_pending;
  std::vector<StreamRequest*> m_hung;
  StreamQueue m_stream;
  double m_framesPerSecond = 6.0;
  Clock::time_point m_nextFrameAt;
  uint32_t m_frameNumber = 0;
  uint32_t m_framesSent = 0;
  unsigned char m_white = 235;

  // scene
  std::vector<SceneStep> m_timeline;
  bool m_loop = false;
  uint64_t m_timelineVersion = 0;
  uint64_t m_sceneFrame = 0;
  uint64_t m_cacheKey[6] = {};
  std::shared_ptr<const std::vector<unsigned char>> m_cachePixels;

  // records
  std::vector<std::vector<unsigned char>> m_commands;
  std::vector<VendorRequest> m_vendorRequests;

  bool m_quit = false;
  std::thread m_worker;

  // ---- with m_lock held --------------------------------------------------------------------
  // The identity the host enumerated, and the one the controller would enumerate with now.
  void identity(uint16_t* o_vendor, uint16_t* o_product) const;
  void bootIdentity(uint16_t* o_vendor, uint16_t* o_product) const;
  bool hostCanReach(uint64_t i_generation) const;
  // Takes the scanner off the bus: queued requests complete with i_status into io_done.
  void leaveBus(std::vector<StreamRequest*>& io_done, int i_status);
  // Back on the bus: after a power cycle as the firmware storage says, after a renumeration
  // request with the firmware that ran.
  void powerUp(bool i_renumeration);
  void setRunningVersion(uint32_t i_version);
  void startFirmware();
  void queueAnswer(std::vector<unsigned char> i_answer, unsigned char i_id);
  void recordCommand(const unsigned char* i_frame, int i_length);
  std::string instanceName() const;

  // ---- without m_lock ----------------------------------------------------------------------
  void run();
  static void complete(std::vector<StreamRequest*>& io_done);
  void announce(int i_event, uint16_t i_vendor, uint16_t i_product, const std::string& i_instance);
};

// Bus side of a plug change (emulator/bus).
void BusAnnounce(int i_event, uint16_t i_vendor, uint16_t i_product, const char* i_instance);

}  // namespace dravik_emulator
