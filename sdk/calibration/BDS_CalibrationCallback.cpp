/*
 * Turns live frames into a calibration while BDS_Calibrate waits on another thread.
 * BDS_CalibrateDeviceCallback looks up the device's running context and passes the frame to
 * BDS_CalibrateFrame, which sums raw frames until three give an average. BDS_CalibrateFromAverage
 * then picks a reference image, computes the session and checks the sensor. Progress and outcome
 * travel in the context's m_state, not in return values, and BDS_ReportOutcome wakes the waiting
 * call and pauses this thread while the live settings are put back.
 */
#include <new>
#include <string.h>

#include "BDS_CalibrationContext.h"
#include "BDS_CalibrationOrisca.h"
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCalibration.h"
#include "BDS_SdkTiming.h"
#include "tessel_hold.h"

namespace {
const int g_i_framesAveraged = 3;
const int g_i_unplugged = 2;
const unsigned char g_u_forcedCalibrationParameter = 0;

// Adds one frame into the sums; true once the average of g_i_framesAveraged frames is ready.
// On failure *o_result is set and the callback finishes.
bool BDS_Accumulate(BDS_CalibrationContext& io_context, const BDS_Image& i_frame, int* o_result) {
  const uint64_t l_size = static_cast<uint64_t>(i_frame.m_width) * i_frame.m_height;
  if (io_context.m_state == BDS_CALIBRATION_START) {
    // The buffer is sized by the first frame; later frames fit because BDS_CalibrateFrame has
    // already compared their width and height with the device's raw area.
    if (!io_context.m_sums) io_context.m_sums = new (std::nothrow) uint32_t[l_size];
    if (!io_context.m_sums) {
      *o_result = RC_UNCALIBRABLE_DEVICE;
      return false;
    }
    memset(io_context.m_sums, 0, l_size * sizeof(uint32_t));
    io_context.m_framesAdded = 0;
    io_context.m_state = BDS_CALIBRATION_ADDING;
  }
  if (io_context.m_state == BDS_CALIBRATION_AVERAGE_READY) return true;
  // A frame arriving after an outcome, for example once the handshake has timed out, adds nothing
  // and leaves that outcome in place.
  if (io_context.m_state != BDS_CALIBRATION_ADDING) {
    *o_result = RC_UNCALIBRABLE_DEVICE;
    return false;
  }
  // Three 8-bit pixels add up to 765 at most, far within 32 bits.
  for (uint64_t i = 0; i < l_size; i++) io_context.m_sums[i] += i_frame.m_imageData[i];
  // Frames 1 and 2 leave here with result 0 and the state still ADDING, which BDS_CalibrateFrame
  // takes as "wait for more"; frame 3 goes on to the average.
  if (++io_context.m_framesAdded < g_i_framesAveraged) {
    *o_result = 0;
    return false;
  }
  BDS_imageRelease(io_context.m_average.m_imageData);
  // Copies the frame's description and, for a moment, its pixel pointer. The next line must
  // replace that pointer, since the context releases m_average and the frame's pixels are not its
  // own.
  io_context.m_average = i_frame;
  io_context.m_average.m_imageData = BDS_imageAllocate(l_size);
  if (io_context.m_average.m_imageData) {
    const uint32_t l_count = static_cast<uint32_t>(io_context.m_framesAdded);
    // Integer division drops the remainder: sums of 100, 101 and 103 give 304 / 3 = 101.
    for (uint64_t i = 0; i < l_size; i++)
      io_context.m_average.m_imageData[i] =
          static_cast<unsigned char>(io_context.m_sums[i] / l_count);
  }
  delete[] io_context.m_sums;
  io_context.m_sums = nullptr;
  if (!io_context.m_average.m_imageData) {
    *o_result = RC_UNCALIBRABLE_DEVICE;
    return false;
  }
  io_context.m_state = BDS_CALIBRATION_AVERAGE_READY;
  return true;
}

// The white image is the chosen reference on the normal route and the fresh average on the forced
// one; 0 means success.
int BDS_ComputeSession(int i_handle, BDS_Image* i_white) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  return BDS_CalibrationComputeSession(
      BDS_GetIcsSession(i_handle), i_white, l_data.m_setup.m_patternImage,
      &l_data.m_setup.m_calibrationParameters, l_data.m_settings.m_uniformityOutputType);
}

int BDS_CleanSensor(int i_handle, BDS_Image* i_live) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  return BDS_CalibrationCleanSensor(BDS_GetIcsSession(i_handle), i_live,
                                    l_data.m_setup.m_patternImage,
                                    l_data.m_settings.m_uniformityOutputType);
}

// Steps from the average to the outcome, which the context's state carries. True when the
// clean-sensor check is still to run.
bool BDS_LoadReference(int i_handle, BDS_CalibrationContext& io_context) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_Image& l_average = io_context.m_average;
  const int l_width = static_cast<int>(l_average.m_width);
  const int l_height = static_cast<int>(l_average.m_height);
  BDS_LOG(2, "BDS_CalibrateDeviceCallback: Calibration FULL Mode (%dx%d)\n", l_width, l_height);
  // The old reference is released and its fields zeroed first, so a lookup that fills nothing in
  // leaves no stale pointer behind.
  BDS_imageRelease(l_data.m_settings.m_uniformityReference.m_imageData);
  memset(&l_data.m_settings.m_uniformityReference, 0,
         sizeof l_data.m_settings.m_uniformityReference);
  const int l_found =
      GetUniformityReferenceImage(l_width, l_height, &l_data.m_settings.m_uniformityReference);
  if (l_found == 0) {
    BDS_LOG(2, "Not a First Time Device Calibration\n");
    return true;
  }
  // -1 and -2 both lead to a first calibration; other non-zero codes end it as an error.
  if (l_found != -1 && l_found != -2) {
    io_context.m_state = BDS_CALIBRATION_ERROR;
    return false;
  }
  BDS_LOG(2, "First Time Device Calibration\n");
  unsigned char l_forced = 0;
  getParamValue(g_u_forcedCalibrationParameter, &l_forced);
  if (l_forced) {
    BDS_LOG(2, "First Time Forced Calibration\n");
    // The forced route uses the average itself as white image and stores it as the reference,
    // without the clean-sensor check.
    if (BDS_ComputeSession(i_handle, &l_average) != 0) {
      io_context.m_state = BDS_CALIBRATION_ERROR;
      return false;
    }
    BDS_CalibrationSetDeviceState(&io_context, &l_data.m_settings.m_calibrationState, 2);
    UpdateUniformityReference(&l_data.m_settings.m_uniformityReference, &l_average);
    io_context.m_state = BDS_CALIBRATION_DONE;
    return false;
  }
  BDS_LOG(2, "First Time Smart Calibration (Calibration with Detection)\n");
  if (LoadUniformityImage(l_width, l_height, &l_data.m_settings.m_uniformityReference) != 0) {
    io_context.m_state = BDS_CALIBRATION_NO_ARTIFICIAL_IMAGE;
    return false;
  }
  return true;
}

void BDS_CalibrateFromAverage(int i_handle, BDS_CalibrationContext& io_context) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  if (!BDS_LoadReference(i_handle, io_context)) return;
  const int l_computed = BDS_ComputeSession(i_handle, &l_data.m_settings.m_uniformityReference);
  if (l_computed != 0) {
    BDS_LOG(1, "BDS_CalibrateDeviceCallback: Calibration Error (Error: %d)\n", l_computed);
    io_context.m_state = BDS_CALIBRATION_ERROR;
    return;
  }
  // BDS_RestoreLiveSettings turns only 1 back to 0 and 3 back to 2, so a 2 written here outlasts
  // the calibration: a device that started at 0 goes 0, 1, 2. It is written before the sensor
  // check, so a dirty outcome keeps it too.
  BDS_CalibrationSetDeviceState(&io_context, &l_data.m_settings.m_calibrationState, 2);
  if (BDS_CleanSensor(i_handle, &io_context.m_average) == 0) {
    UpdateUniformityReference(&l_data.m_settings.m_uniformityReference, &io_context.m_average);
    io_context.m_state = BDS_CALIBRATION_DONE;
    return;
  }
  BDS_LOG(2, "Clean Sensor on Live Image failed\n");
  // The same check on the reference serves as a control: if the reference passes, the live image
  // is to blame and the sensor counts as dirty; if it fails as well, the device is uncalibrable.
  io_context.m_state = BDS_CleanSensor(i_handle, &l_data.m_settings.m_uniformityReference) == 0
                           ? BDS_CALIBRATION_DIRTY
                           : BDS_CALIBRATION_UNCALIBRABLE;
}

// Hands the outcome to the calibrating call and holds the extraction thread until the call
// has put the device back (or gave up waiting for it).
void BDS_ReportOutcome(BDS_CalibrationContext& io_context) {
  BDS_imageRelease(io_context.m_average.m_imageData);
  // Cleared because the context's last release frees this pointer again.
  io_context.m_average.m_imageData = nullptr;
  // With the call already over, nobody would answer and this thread would sit out the whole
  // handshake time.
  if (BDS_CalibrationCallEnded(&io_context)) return;
  tessel::Handle l_interface = tessel::makeEvent(false, false, "CalibrationInterfaceEvent");
  // Must be published before the SetEvent below: the woken call reads it to know which event to
  // signal, and finding null it would signal nothing.
  io_context.m_interfaceEvent = l_interface.get();
  SetEvent(io_context.m_callbackEvent);
  WaitForSingleObject(l_interface.get(), BDS_Sdk_Times().m_calibrationHandshakeMs);
  io_context.m_interfaceEvent = nullptr;
}

int BDS_CalibrateFrame(int i_handle, BDS_Image* i_image, BDS_CalibrationContext& io_context) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  if (i_image->m_processingFlags & BDS_PF_NORMALIZED) {
    BDS_LOG(2, "Image %d rejected by calibration because it has been normalized.\n",
            i_image->m_imageNumber);
    // A normalized frame is skipped without touching the state, so the sums hold raw frames only.
    return 0;
  }
  int l_result = RC_UNCALIBRABLE_DEVICE;
  if (!i_image->m_imageData || i_image->m_width != l_data.m_setup.m_rawArea[0][2] ||
      i_image->m_height != l_data.m_setup.m_rawArea[0][3]) {
    BDS_LOG(1, "BDS_CalibrateDeviceCallback: Device Mode not implemented (%dx%d).\n",
            i_image->m_width, i_image->m_height);
    io_context.m_state = BDS_CALIBRATION_ERROR;
    l_result = -2;
  } else if (BDS_Accumulate(io_context, *i_image, &l_result)) {
    BDS_CalibrateFromAverage(i_handle, io_context);
    // Set whatever the outcome was; the calibrating call gets its result from m_state through
    // BDS_OutcomeResult.
    l_result = RC_UNCALIBRABLE_DEVICE;
  }
  // No report is made on unplugging, as BDS_WaitForOutcome polls the same status between its wait
  // slices.
  if (BDS_GetPluggedStatus(i_handle) == g_i_unplugged) return l_result;
  if (l_result == 0 && io_context.m_state == BDS_CALIBRATION_ADDING) return l_result;
  BDS_ReportOutcome(io_context);
  return l_result;
}
}  // namespace

int BDS_CalibrateDeviceCallback(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo*,
                                unsigned char*, void*) {
  if (i_handle < 0 || i_handle >= g_i_maxDevices) return RC_INVALID_DEVICE_HANDLE;
  if (!i_image) return -1;
  // The context of the device's running calibration, held while this frame is worked on.
  BDS_CalibrationContext* l_context = BDS_CalibrationContextEnter(i_handle);
  // Null means no calibration is registered for the device, for example because the call has just
  // detached it.
  if (!l_context) return -1;
  const int l_result = BDS_CalibrateFrame(i_handle, i_image, *l_context);
  BDS_CalibrationContextLeave(l_context);
  return l_result;
}
