// Orisca's per-session record, its four locks and the result bases of the inner libraries.
#pragma once

#include <mutex>

#include "BDS_IcsSession.h"
#include "BDS_Image.h"
#include "GeometryLib.h"

struct DTPR_Context;

#define ICS_SESSION_SIZE 24
#define ICS_ERROR_ALLOCATION (-5)

// Bases added to an inner library's code.
#define ICS_BASE_GEOMETRY (-16000)
#define ICS_BASE_DTPR (-32000)
#define ICS_BASE_UNIFORMITY (-64000)
#define ICS_BASE_CROSS_DETECTION (-80000)
#define ICS_BASE_DECONVOLUTION (-96000)

struct IcsMultiThread {
  std::recursive_mutex m_csSession;
  std::recursive_mutex m_csProcessing;
  std::recursive_mutex m_csPresence;
  std::recursive_mutex m_csCalibration;
};

struct IcsSessionData {
  GeometryCorrector* m_geometry;
  DTPR_Context* m_dtpr;  // between a detection's open and close only
  void* m_rolled;
  IcsMultiThread* m_multiThread;
  int m_nbFingerDetected;
  int m_rolledInternalStatus;
};

inline IcsSessionData* BDS_IcsData(BDS_IcsSession* i_session) {
  return i_session ? static_cast<IcsSessionData*>(i_session->m_data) : nullptr;
}

// Orisca's lock order: csSession, csCalibration, csProcessing, csPresence (the sensor-cleaning
// check takes the presence lock under the calibration lock), then the process-wide stored black
// image's lock (BDS_IcsStoredBlack.cpp), then the flat-field state's (GlobalUniformity). The
// entry points take them through the holds below, left in reverse order on every path.
class IcsProcessingLock {
 public:
  explicit IcsProcessingLock(IcsMultiThread& i_locks)
      : m_session(i_locks.m_csSession), m_processing(i_locks.m_csProcessing) {}

 private:
  std::lock_guard<std::recursive_mutex> m_session;
  std::lock_guard<std::recursive_mutex> m_processing;
};

class IcsPresenceLock {
 public:
  explicit IcsPresenceLock(IcsMultiThread& i_locks)
      : m_processing(i_locks), m_presence(i_locks.m_csPresence) {}

 private:
  IcsProcessingLock m_processing;
  std::lock_guard<std::recursive_mutex> m_presence;
};

class IcsCalibrationLock {
 public:
  explicit IcsCalibrationLock(IcsMultiThread& i_locks)
      : m_session(i_locks.m_csSession), m_calibration(i_locks.m_csCalibration) {}

 private:
  std::lock_guard<std::recursive_mutex> m_session;
  std::lock_guard<std::recursive_mutex> m_calibration;
};

// An inner library's code with its base; 0 stays 0.
inline int BDS_IcsResult(int i_code, int i_base) { return i_code == 0 ? 0 : i_code + i_base; }

// Width x height pixels of a record, in 64 bits.
inline uint64_t BDS_IcsPixels(const BDS_Image& i_image) {
  return static_cast<uint64_t>(i_image.m_width) * i_image.m_height;
}

// Sharpens a normalised image in place.
int BDS_IcsSharpen(BDS_Image* io_image);

// The read spans of the correction at i_factor when they describe io_raw (a frame of the raw
// area's size), else null: the whole frame is read.
const int32_t* BDS_IcsReadSpans(IcsSessionData& i_data, const BDS_Image& i_raw, int i_factor);

// Flat field of a raw frame in place, before its correction at i_factor: only the pixels the
// correction reads (i_spans, from BDS_IcsReadSpans), or every pixel when i_spans is null. 0 or a
// code carrying the flat-field base.
int BDS_IcsFlatField(BDS_Image* io_raw, const int32_t* i_spans);

// The process-wide black image rebuilt from the calibration block (shared by every session,
// guarded by its own lock).
// Replaces it with the full-size expansion of record 2 for a white image of i_width x
// i_height; 0 or a code carrying the flat-field base. On failure no stored image remains.
int BDS_IcsLoadStoredBlack(const BDS_Buffer* i_block, uint32_t i_width, uint32_t i_height);
// Runs i_use with the stored image's pixels (null when there is none) and its size.
int BDS_IcsWithStoredBlack(int (*i_use)(unsigned char* io_pixels, uint32_t i_width,
                                        uint32_t i_height, void* i_context),
                           void* i_context);
void BDS_IcsReleaseStoredBlack(void);
