/*
 * Opens a biometric device: it takes the open mutex, enumerates if needed, brings the device up to
 * a running acquisition and, for most sensor identifiers, calibrates it. Each completed stage is
 * noted in the step record for the teardown. Until the state becomes BD_OPEN a failure is undone
 * by BDS_FailOpen; afterwards the ordinary close functions do it, because they claim that state. A
 * successful open returns with the mutex still held, and the close releases it.
 */
#include <string.h>

#include "BDS_Binding.h"
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_Halcore.h"
#include "BDS_ImageCounters.h"
#include "BDS_ImagePool.h"
#include "BDS_Log.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_OpenClose.h"
#include "BDS_RawData.h"
#include "BDS_SDKAcquisition.h"
#include "BDS_SDKCommands.h"
#include "BDS_SdkTiming.h"

namespace {
const unsigned short g_u_autotestAllowedBits = 0x0008;
const int g_i_calibrationTries = 4;
const size_t g_z_extractionStack = 40960;
const int g_i_unplugged = 2;

// Fails when the command fails or when the report has a bit outside the allowed mask: 0x0008
// passes, 0x0018 leaves 0x0010 and does not.
int BDS_SelfTest(int i_handle) {
  unsigned short l_report = 0;
  int l_status = BDS_ILV_Autotest(i_handle, &l_report);
  if (l_status != 0 || (l_report & ~g_u_autotestAllowedBits) != 0) {
    BDS_LOG(1, "Autotest failed: status %d, report 0x%x.\n", l_status, l_report);
    return RC_AUTOTEST_NOT_PASSED;
  }
  return RC_OK;
}

// Reads the calibration block of container 5; a length beyond the buffer is not read.
void BDS_ReadCalibrationBlock(int i_handle, unsigned i_length) {
  BDS_ProcessData& l_data = g_s_processData[i_handle];
  if (i_length > BDS_CALIBRATION_BUFFER_SIZE) {
    BDS_LOG(1, "Calibration block length %u exceeds %d bytes: not read.\n", i_length,
            BDS_CALIBRATION_BUFFER_SIZE);
    // A size of zero keeps the length of an earlier block from being taken for this one.
    l_data.m_calibrationParameters.m_size = 0;
    return;
  }
  l_data.m_calibrationParameters.m_size = static_cast<int>(i_length);
  int l_status = BDS_ILV_ReadContainer(i_handle, CONTAINER_CALIBRATION_PARAMETERS,
                                       static_cast<unsigned short>(i_length),
                                       l_data.m_calibrationParameters.m_data);
  if (l_status != 0)
    BDS_LOG(1, "Status fail: %d. (CONTAINER_CALIBRATION_MANUFACTURING)\n", l_status);
}

// Builds an image of the size of raw area 0, filled with one grey value. The areas must have
// passed BDS_AreasFitBuffers, which bounds the allocation. The image is stored in io_data only
// once both allocations succeeded, so a failure leaves no half-built image there.
int BDS_CreatePatternImage(BDS_ProcessData& io_data, const BDS_ManufacturingData& i_container) {
  BDS_Image* l_image = reinterpret_cast<BDS_Image*>(BDS_imageAllocate(sizeof(BDS_Image)));
  if (!l_image) return IE_MEMORY_ERROR_30;
  memset(l_image, 0, sizeof(*l_image));
  l_image->m_width = i_container.m_rawArea[0][2];
  l_image->m_height = i_container.m_rawArea[0][3];
  // Widened to 64 bits before the multiplication; 640 by 480 gives 307200 bytes, one per pixel.
  uint64_t l_size = static_cast<uint64_t>(l_image->m_width) * l_image->m_height;
  l_image->m_imageData = BDS_imageAllocate(l_size);
  if (!l_image->m_imageData) {
    // The header is not yet reachable from io_data, so it has to be released here.
    BDS_imageRelease(reinterpret_cast<unsigned char*>(l_image));
    return IE_MEMORY_ERROR_30;
  }
  memset(l_image->m_imageData, i_container.m_patternGrey, l_size);
  io_data.m_patternImage = l_image;
  return RC_OK;
}

// Reads the manufacturing data and selects the device mode that follows from it.
int BDS_ApplyManufacturingData(int i_handle, uint8_t* o_sensor) {
  BDS_ProcessData& l_data = g_s_processData[i_handle];
  unsigned char l_bytes[MANUFACTURING_CONTAINER_SIZE];
  // Gives the parse defined bytes even where the read delivers nothing, as the read status is only
  // logged.
  memset(l_bytes, 0, sizeof(l_bytes));
  int l_status = BDS_ILV_ReadContainer(i_handle, CONTAINER_CALIBRATION_MANUFACTURING,
                                       MANUFACTURING_CONTAINER_SIZE, l_bytes);
  BDS_LOG(2, "Manufacturing container read: %d.\n", l_status);
  BDS_ManufacturingData l_container;
  BDS_ParseManufacturingContainer(l_bytes, &l_container);
  *o_sensor = l_container.m_sensorIdentifier;
  // An unknown sensor does not fail the open: the device comes up in mode 0, flagged to skip the
  // Orisca mode, and its areas and calibration block are left unread.
  if (!BDS_IsKnownSensor(l_container.m_sensorIdentifier)) {
    BDS_LOG(1, "*****************DEVICE NOT MANUFACTURED***************************\n");
    BDS_SelectDeviceMode(i_handle, 0);
    l_data.m_flags |= BDS_FLAG_NO_ORISCA_MODE;
    l_data.m_manufacturingMarker = BDS_NOT_MANUFACTURED;
    return RC_OK;
  }
  // Has to precede the pattern image and the copies below, which take the area sizes as they are.
  if (!BDS_AreasFitBuffers(l_container)) {
    BDS_LOG(1, "Manufacturing container describes areas beyond the frame buffers.\n");
    return RC_INVALID_DEVICE_RESPONSE;
  }
  // A pattern needs both layout 2 or higher and flag bit 0. Layout 2 with flags 0x01 uses the
  // pattern's own one-byte calibration length; layout 2 with flags 0x02 falls to the next branch
  // and uses the 16-bit length; layout 0 reads no block.
  bool l_pattern = l_container.m_layout >= 2 && (l_container.m_patternFlags & 1);
  if (l_pattern) {
    BDS_ReadCalibrationBlock(i_handle, l_container.m_patternCalibrationLength);
    int l_result = BDS_CreatePatternImage(l_data, l_container);
    if (l_result != RC_OK) return l_result;
  } else if (l_container.m_layout >= 1) {
    BDS_ReadCalibrationBlock(i_handle, l_container.m_calibrationLength);
  }
  memcpy(l_data.m_rawArea, l_container.m_rawArea, sizeof(l_data.m_rawArea));
  memcpy(l_data.m_outputArea, l_container.m_outputArea, sizeof(l_data.m_outputArea));
  BDS_SelectDeviceMode(i_handle, 1);
  if (l_container.m_sensorIdentifier == SI_SLAP_TOOL) l_data.m_flags |= BDS_FLAG_NO_ORISCA_MODE;
  l_data.m_manufacturingMarker = BDS_MANUFACTURED;
  return RC_OK;
}

// Returns nothing because a failure here does not fail the open. Session and mode are recorded as
// separate steps, so a session without a mode is told apart from a complete one. The calibration
// block and the areas must be loaded before the call.
void BDS_OpenOrisca(int i_handle) {
  BDS_ProcessData& l_data = g_s_processData[i_handle];
  int& l_steps = g_s_openRecords[i_handle].m_steps;
  if (BDS_ICS_Wrapper_Open27(&g_s_icsSessions[i_handle]) != 0) return;
  l_steps |= BDS_STEP_ORISCA_SESSION;
  if (l_data.m_flags & BDS_FLAG_NO_ORISCA_MODE) return;
  if (BDS_ICS_Wrapper_OpenMode(&g_s_icsSessions[i_handle], &l_data.m_calibrationParameters,
                               l_data.m_rawArea[0], l_data.m_outputArea[0]) == 0)
    l_steps |= BDS_STEP_ORISCA_MODE;
}

int BDS_StartExtraction(int i_handle) {
  BDS_OpenRecord& l_record = g_s_openRecords[i_handle];
  if (BDS_CreateThread(BDS_ExtractionThread, g_z_extractionStack, &g_s_processData[i_handle],
                       &l_record.m_extractionThread) != 0)
    return IE_MEMORY_ERROR_00;
  // Recorded only once the thread exists, so a failed creation leaves no extraction step behind.
  l_record.m_steps |= BDS_STEP_EXTRACTION;
  // Gives the new thread time to get going before it is signalled to start.
  Sleep(BDS_Sdk_Times().m_extractionStartMs);
  SetEvent(g_s_deviceSessions[i_handle].m_startExtractionEvent);
  return RC_OK;
}

// Steps 8 to 21 of the open: everything between the marker and the open device.
int BDS_BringUpDevice(int i_handle, void* i_userContext, uint8_t* o_sensor) {
  BDS_DeviceSession& l_session = g_s_deviceSessions[i_handle];
  BDS_ProcessData& l_data = g_s_processData[i_handle];
  int& l_steps = g_s_openRecords[i_handle].m_steps;
  l_session.m_deviceIndex = i_handle;
  l_session.m_handle = i_handle;
  if (BDS_OpenBiometricDeviceSession(i_handle, i_handle, &l_session) != 0) return RC_UNKNOWN_DEVICE;
  l_steps |= BDS_STEP_TRANSPORT;
  Sleep(BDS_Sdk_Times().m_openSettleMs);
  BDS_imageResetCounters();
  // Frame buffers released while the device is open are kept for the next frames.
  BDS_imagePoolHold(i_handle, true);
  int l_result = BDS_SelfTest(i_handle);
  if (l_result != RC_OK) return l_result;
  l_result = BDS_InitializeProcessData(i_handle);
  // Recorded before the result is looked at, so that an initialisation that failed halfway still
  // counts as a step. The live buffer below follows the same order.
  l_steps |= BDS_STEP_PROCESS_DATA;
  if (l_result != RC_OK) return l_result;
  l_data.m_userContext = i_userContext;
  // The parser gets the address of the pending error, which the open checks once the bring-up is
  // over.
  BDS_initializeReceiveRawData(&l_data.m_rx, &l_data.m_fifo, &l_session.m_pendingError);
  l_steps |= BDS_STEP_PARSER;
  l_data.m_liveImage.m_imageData = BDS_imageAllocate(BDS_LIVE_BUFFER_SIZE);
  l_steps |= BDS_STEP_LIVE_BUFFER;
  if (!l_data.m_liveImage.m_imageData) return IE_MEMORY_ERROR_31;
  l_result = BDS_ApplyManufacturingData(i_handle, o_sensor);
  if (l_result != RC_OK) return l_result;
  BDS_SetAcquisitionMode(i_handle, AM_LIVE);
  BDS_OpenOrisca(i_handle);
  // Until here the session used the ignoring callback set by BDS_OpenDevice. Stream data may reach
  // the parser only now that the parser, the live buffer and the areas are set up.
  l_session.m_rawDataCallback = BDS_callbackReceiveRawData;
  l_result = BDS_StartExtraction(i_handle);
  if (l_result != RC_OK) return l_result;
  // Set before the acquisition starts. From this point a close can claim the device, and
  // BDS_DeviceWentAway reads any other state as a lost device.
  l_session.m_state = BD_OPEN;
  BDS_ILV_StartAcquisition(i_handle);
  return RC_OK;
}

// The transport's plugged status does not always see an unplug; the broken-device path,
// which closes the device when its stream fails, always does.
bool BDS_DeviceWentAway(int i_handle) {
  return BDS_GetPluggedStatus(i_handle) == g_i_unplugged ||
         g_s_deviceSessions[i_handle].m_state != BD_OPEN;
}

// The exploitation calibration of the open; 0 when the device may be used.
int BDS_CalibrateAtOpen(int i_handle) {
  int l_result = RC_OK;
  // A clean result, a dirty device or an invalid uniformity file ends the loop at once; other
  // results are retried, up to four tries in all. The plugged check is repeated before each try so
  // that no calibration is started on a lost device.
  for (int l_try = 0; l_try < g_i_calibrationTries; l_try++) {
    if (BDS_DeviceWentAway(i_handle)) {
      BDS_LOG(1, "Calibration stopped because device is unplugged.\n");
      return RC_DEVICE_WAS_UNPLUGGED;
    }
    g_b_calibrationDuringOpen = 1;
    l_result = BDS_CalibrateDeviceForExploitation(i_handle);
    g_b_calibrationDuringOpen = 0;
    if (l_result == RC_OK || l_result == RC_DIRTY_DEVICE ||
        l_result == RC_INVALID_UNIFORMITY_IMAGE_FILE)
      break;
  }
  // An unplug during the last try may look like a calibration failure, so it is tested before the
  // result is judged.
  if (BDS_DeviceWentAway(i_handle)) return RC_DEVICE_WAS_UNPLUGGED;
  // Dirt does not prevent use, so the open succeeds. An invalid uniformity file is returned
  // unchanged and makes the caller close the device, and four other failures in a row become
  // RC_UNCALIBRABLE_DEVICE.
  if (l_result == RC_DIRTY_DEVICE) {
    BDS_LOG(1, "BDS_OpenBiometricDevice Dirty Device.\n");
    return RC_OK;
  }
  if (l_result == RC_OK || l_result == RC_INVALID_UNIFORMITY_IMAGE_FILE) return l_result;
  return RC_UNCALIBRABLE_DEVICE;
}

// A failure before the device counted as open: undo what was done and give the marker back.
int BDS_FailOpen(int i_handle, int i_result) {
  BDS_LOG(1, "Exiting BDS_OpenBiometricDevice: error, return code is %x.\n", i_result);
  BDS_TearDownDevice(i_handle);
  BDS_EndEnumeration();
  ReleaseOpenMutex();
  return i_result;
}

int BDS_OpenDevice(int i_deviceIndex, int* o_handle, void* i_userContext) {
  BDS_BindForgeon();
  // An index equal to the device count still passes here, because the count is 0 before the first
  // enumeration and index 0 must get through. The strict test follows once the enumeration has
  // run.
  if (i_deviceIndex < 0 || i_deviceIndex > g_i_maxDevices || i_deviceIndex >= BDS_MAX_DEVICES) {
    // Makes the next open enumerate again.
    g_i_statusEnumerate = -1;
    return RC_INVALID_DEVICE_INDEX;
  }
  if (ObtainOpenMutex() != RC_OK) return RC_DEVICE_ALREADY_OPEN;
  if (g_i_maxDevices == 0 || g_i_statusEnumerate == -1) BDS_ProcessNewEnumeration();
  if (i_deviceIndex >= g_i_maxDevices) {
    BDS_EndEnumeration();
    ReleaseOpenMutex();
    return RC_INVALID_DEVICE_INDEX;
  }
  if (o_handle) *o_handle = i_deviceIndex;
  BDS_DeviceSession& l_session = g_s_deviceSessions[i_deviceIndex];
  if (l_session.m_state != BD_CLOSED) {
    // The enumeration is not ended here, since the device that is already open relies on it.
    ReleaseOpenMutex();
    return RC_DEVICE_ALREADY_OPEN;
  }
  // Set before the transport opens, so that early stream data is dropped and not parsed into
  // records that are not ready.
  l_session.m_rawDataCallback = BDS_callbackIgnoreRawData;
  l_session.m_pendingError = 0;
  g_s_openRecords[i_deviceIndex].m_steps = 0;
  uint8_t l_sensor = 0;
  int l_result = BDS_BringUpDevice(i_deviceIndex, i_userContext, &l_sensor);
  // The state is not yet BD_OPEN on this path, so a normal close could not claim the device.
  if (l_result != RC_OK) return BDS_FailOpen(i_deviceIndex, l_result);
  // Catches an error that was noted during the bring-up although each step returned success.
  l_result = BDS_TakePendingError(&l_session);
  if (l_result != RC_OK) {
    l_session.m_pendingError = 0;
    BDS_CloseBiometricDevice(i_deviceIndex);
    return l_result;
  }
  // Calibration is skipped for identifier 0 and for SI_SLAP_TOOL.
  if (l_sensor != SI_SLAP_TOOL && l_sensor != 0) {
    l_result = BDS_CalibrateAtOpen(i_deviceIndex);
    if (l_result == RC_DEVICE_WAS_UNPLUGGED) {
      // This close sends no LED or stop command, which a missing scanner could not answer. If the
      // broken-device path has already closed the device, the claim fails and the call changes
      // nothing.
      BDS_CloseUnpluggedDevice(i_deviceIndex);
      return l_result;
    }
    if (l_result != RC_OK) {
      BDS_CloseBiometricDevice(i_deviceIndex);
      return l_result;
    }
  }
  // A failed open leaves nothing open, also when the scanner went away meanwhile.
  if (BDS_DeviceWentAway(i_deviceIndex)) {
    BDS_CloseUnpluggedDevice(i_deviceIndex);
    return RC_DEVICE_WAS_UNPLUGGED;
  }
  return RC_OK;
}
}  // namespace

BDS_API int BDS_OpenBiometricDevice(int i_deviceIndex, int* o_handle, void* i_userContext) {
  BDS_LOG(1, "Entering BDS_OpenBiometricDevice.\n");
  int l_result = BDS_OpenDevice(i_deviceIndex, o_handle, i_userContext);
  BDS_LOG(1, "Exiting BDS_OpenBiometricDevice with return code %d.\n", l_result);
  return l_result;
}
