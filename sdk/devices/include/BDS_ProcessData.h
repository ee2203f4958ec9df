// Halcore's per-device processing record (one per device handle, alive for the process).
#pragma once

#include <atomic>
#include <stdint.h>

#include "BDS_DeviceSession.h"
#include "BDS_Image.h"
#include "BDS_SDKAcquisition.h"
#include "BDS_SDKFifo.h"
#include "tessel_hold.h"

#define BDS_STATISTICS_COUNTERS 23
#define BDS_CALIBRATION_BUFFER_SIZE 16384
#define BDS_LIVE_BUFFER_SIZE 8750000u

// m_manufacturingMarker values.
#define BDS_MANUFACTURED 0xBA
#define BDS_NOT_MANUFACTURED 0xCA

// m_flags bit 0: frames are not normalised and no Orisca mode is opened.
#define BDS_FLAG_NO_ORISCA_MODE 0x1

// Slots of m_events.
#define BDS_EVENT_SESSION 0
#define BDS_EVENT_STOP_CAPTURE 1

// Statistics counters of the extraction thread and the getters, in the order of the event
// record (words 14 to 36).
enum BDS_StatisticsCounter {
  BDS_STAT_FRAMES_EXTRACTED = 0,
  BDS_STAT_FRAMES_OUT_OF_MODE,
  BDS_STAT_FRAMES_LIVE,
  BDS_STAT_FRAMES_DIRECT,
  BDS_STAT_FRAMES_DETECTION,
  BDS_STAT_FRAMES_ROLLED,
  BDS_STAT_FRAMES_SIGNATURE,
  BDS_STAT_IMAGES_TO_CALLBACK,
  BDS_STAT_IMAGES_DIRECT,
  BDS_STAT_IMAGES_DETECTED,
  BDS_STAT_IMAGES_ROLLED,
  BDS_STAT_IMAGES_SIGNATURE,
  BDS_STAT_MS_CALLBACK_LIVE,
  BDS_STAT_NORMALISATIONS_LIVE,
  BDS_STAT_NORMALISATIONS_DIRECT,
  BDS_STAT_DETECTION_FRAMES,
  BDS_STAT_ROLLED_FRAMES,
  BDS_STAT_SIGNATURE_FRAMES,
  BDS_STAT_MS_ORISCA_LIVE,
  BDS_STAT_MS_ORISCA_DIRECT,
  BDS_STAT_MS_ORISCA_DETECTION,
  BDS_STAT_MS_ROLLED,
  BDS_STAT_MS_SIGNATURE,
  // The record keeps one live-callback time; rolled-finger and signature processing are
  // timed around their callbacks.
  BDS_STAT_MS_CALLBACK_DETECTION = BDS_STAT_MS_CALLBACK_LIVE,
  BDS_STAT_MS_CALLBACK_ROLLED = BDS_STAT_MS_ROLLED,
  BDS_STAT_MS_CALLBACK_SIGNATURE = BDS_STAT_MS_SIGNATURE
};
static_assert(BDS_STAT_MS_SIGNATURE + 1 == BDS_STATISTICS_COUNTERS, "23 statistics counters");

// The record's groups, by writer. A device's open fills every group before the extraction
// thread starts and its close empties them after that thread has ended; in between each group
// has the writer and the guard written above it.

// What the open learns about the scanner and creates for it, on the caller's thread; read
// without a lock by every thread of the device. The manufacturing calls rewrite the
// calibration block on the caller's thread while no capture runs.
struct BDS_DeviceSetup {
  int m_manufacturingMarker;
  void* m_userContext;
  BDS_Buffer m_calibrationParameters;
  uint16_t m_rawArea[3][4];  // x, y, width, height of acquisition areas 1 to 3
  uint16_t m_outputArea[3][4];
  BDS_Image* m_patternImage;
  HANDLE* m_events;
  // "DeviceMutex": guards the two modes and the frame size below, the live callback and its
  // context, and the FIFO purge. Lock order: the open marker, then this, then "FifoMutex".
  tessel::Mutex m_deviceMutex;
};

// Capture settings: written by the SDK caller's thread (the setters, the open's defaults, the
// exploitation calibration), read by the getters and the extraction thread. The two modes and
// the frame size change under m_deviceMutex; the plain fields change only between captures.
struct BDS_CaptureSettings {
  std::atomic<int> m_acquisitionMode;
  std::atomic<int> m_deviceMode;
  std::atomic<int> m_expectedFrameSize;
  std::atomic<int> m_flags;
  int m_liveSamplingMode;
  int m_directSamplingMode;
  int m_detectionMode;
  int m_numberOfFingers;
  int m_acquisitionDirection;
  int m_slippage;
  int m_backgroundCancellation;
  int m_flareCancellation;
  int m_acquisitionAreaType;
  int m_uniformityOutputType;
  unsigned char m_fingerFiltering;
  int m_calibrationState;
  BDS_Image m_uniformityReference;
};

// Extraction output: the getter arms a capture (its session 0, counters 0) on the caller's
// thread, the extraction thread fills the images and results and ends the session (back to -1),
// and the getter then reads them. The session fields are the hand-over; everything else here is
// written by one side at a time.
struct BDS_ExtractionOutput {
  BDS_Image m_liveImage;   // the extraction thread's only
  BDS_Image m_finalImage;  // extraction thread until the session ends, then the getter
  std::atomic<int> m_detectionSession;
  BDS_PresenceDetectionResult m_presenceResult;
  std::atomic<int> m_signatureSession;
  std::atomic<int> m_signatureInfo;
  int m_signatureFrames;
  std::atomic<int> m_rolledSession;
  int m_rolledInfo;
  int m_rolledFrames;
  std::atomic<int> m_directFilter;  // the direct getter, 1 while it runs
};

struct BDS_ProcessData {
  BDS_DeviceSession* m_session;
  BDS_DeviceSetup m_setup;
  BDS_CaptureSettings m_settings;
  // Stream state: the reception thread (Cablet's callback) feeds the parser and the FIFO (their
  // own records say which lock guards what); the stand-by flag is written by the ILV
  // acquisition builders and the stand-by calls on the caller's thread, read by the
  // plug-event handler.
  std::atomic<unsigned char> m_standBy;
  BDS_FifoData m_fifo;
  BDS_RxParser m_rx;
  BDS_ExtractionOutput m_output;
  // Statistics, in the order of the event record: each counter has one writer (the extraction
  // thread or the getter that delivers), read by the event record without a lock.
  std::atomic<uint32_t> m_statistics[BDS_STATISTICS_COUNTERS];
};
