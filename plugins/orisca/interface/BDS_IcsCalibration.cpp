// Session calibration (the flat field from a white and a black image) and the sensor-cleaning
// check that recomputes it from a live image of an empty glass.
#include <stdlib.h>
#include <string.h>

#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "DTPR_Context.h"
#include "GlobalUniformity.h"

namespace {
const int g_i_cleanSensorType = 5;
const int g_i_cleanSensorFingers = 4;
// A single-frame check gives an empty, occupied or not-a-finger glass; anything else is this.
const int g_i_unexpectedCleanState = -32006;

bool BDS_SameSize(const BDS_Image& i_first, const BDS_Image& i_second) {
  return i_first.m_width == i_second.m_width && i_first.m_height == i_second.m_height;
}

// Drops the process's flat field and computes it again in i_mode.
int BDS_Recompute(int i_mode, const unsigned char* i_white, unsigned char* io_black,
                  uint32_t i_width, uint32_t i_height, int i_outputType) {
  GlobalUniformity_SetMode(i_mode);
  GlobalUniformity_Free();
  return BDS_IcsResult(GlobalUniformity_Compute(i_white, io_black, static_cast<int>(i_width),
                                                static_cast<int>(i_height), i_outputType),
                       ICS_BASE_UNIFORMITY);
}

struct BDS_StoredBlackUse {
  int m_mode;
  const BDS_Image* m_white;
  int m_outputType;
};

// The stored black image must exist and have the white image's size.
int BDS_RecomputeWithStoredBlack(unsigned char* io_pixels, uint32_t i_width, uint32_t i_height,
                                 void* i_context) {
  const BDS_StoredBlackUse& l_use = *static_cast<BDS_StoredBlackUse*>(i_context);
  if (io_pixels && (i_width != l_use.m_white->m_width || i_height != l_use.m_white->m_height))
    return ICS_BASE_UNIFORMITY + GU_ERR_SIZE;
  return BDS_Recompute(l_use.m_mode, l_use.m_white->m_imageData, io_pixels, l_use.m_white->m_width,
                       l_use.m_white->m_height, l_use.m_outputType);
}

// A single-frame detection on the flat-field-corrected live image gives its presence state.
int BDS_CleanSensorPresenceCheck(IcsSessionData& io_data, const BDS_Image& i_live, int* o_state) {
  IcsPresenceLock l_lock(*io_data.m_multiThread);
  // The check's own detection would take the place of a capture's that is under way.
  if (io_data.m_dtpr) return ICS_BASE_DTPR + DTPR_ERR_ARGUMENT;
  uint64_t l_size = static_cast<uint64_t>(i_live.m_width) * i_live.m_height;
  BDS_Image l_corrected = i_live;
  l_corrected.m_imageData = static_cast<unsigned char*>(malloc(l_size ? l_size : 1));
  if (!l_corrected.m_imageData) return ICS_BASE_DTPR + DTPR_ERR_MEMORY;
  DTPR_Session l_session;
  l_session.m_corrector = &io_data.m_geometry;
  l_session.m_detection = nullptr;
  int l_result =
      BDS_IcsResult(DTPR_Open(&l_session, g_i_cleanSensorType, g_i_cleanSensorFingers, 1, 0, 0, 0),
                    ICS_BASE_DTPR);
  if (l_result == 0)
    l_result = BDS_IcsResult(GlobalUniformity_Apply(i_live.m_imageData, l_corrected.m_imageData,
                                                    static_cast<int>(i_live.m_width),
                                                    static_cast<int>(i_live.m_height), 1),
                             ICS_BASE_UNIFORMITY);
  DTPR_PresenceResult l_found = {};
  if (l_result == 0)
    l_result =
        BDS_IcsResult(DTPR_CheckCleanSensor(&l_session, &l_corrected, &l_found), ICS_BASE_DTPR);
  if (l_result == 0) *o_state = l_found.m_state;
  // The single-frame detection ends here on every path; no context stays in the session.
  DTPR_ReleaseContext(l_session.m_detection);
  free(l_corrected.m_imageData);
  return l_result;
}
}  // namespace

ICS_API int BDS_ICS_ComputeSessionCalibrationParameters(BDS_IcsSession* io_session,
                                                        BDS_Image* i_white, BDS_Image* i_black, int,
                                                        BDS_Buffer* i_calibrationParameters,
                                                        int i_outputType) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !i_white || !i_white->m_imageData || (i_black && !i_black->m_imageData))
    return ICS_BASE_UNIFORMITY + GU_ERR_ARGUMENT;
  IcsCalibrationLock l_lock(*l_data->m_multiThread);
  if (i_black) {
    if (!BDS_SameSize(*i_white, *i_black)) return ICS_BASE_UNIFORMITY + GU_ERR_SIZE;
    return BDS_Recompute(GU_MODE_BLACK_GIVEN, i_white->m_imageData, i_black->m_imageData,
                         i_white->m_width, i_white->m_height, i_outputType);
  }
  int l_result =
      BDS_IcsLoadStoredBlack(i_calibrationParameters, i_white->m_width, i_white->m_height);
  if (l_result != 0) return l_result;
  BDS_StoredBlackUse l_use{GU_MODE_BLACK_GIVEN, i_white, i_outputType};
  return BDS_IcsWithStoredBlack(BDS_RecomputeWithStoredBlack, &l_use);
}

ICS_API int BDS_ICS_CleanSensor(BDS_IcsSession* io_session, BDS_Image* i_live,
                                BDS_Image* i_reference, int, int, int i_outputType) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !i_live || !i_live->m_imageData || (i_reference && !i_reference->m_imageData))
    return ICS_BASE_UNIFORMITY + GU_ERR_ARGUMENT;
  IcsCalibrationLock l_lock(*l_data->m_multiThread);
  int l_state = -1;
  int l_result = BDS_CleanSensorPresenceCheck(*l_data, *i_live, &l_state);
  if (l_result != 0) return l_result;
  if (l_state == DTPR_STATE_OCCUPIED || l_state == DTPR_STATE_NOT_FINGER) return 32000 + l_state;
  if (l_state != DTPR_STATE_EMPTY) return g_i_unexpectedCleanState;
  // An empty glass: the live image becomes the white image of a recomputation.
  if (i_reference) {
    GlobalUniformity_SetMode(GU_MODE_RECOMPUTE);
    GlobalUniformity_Free();
    if (!BDS_SameSize(*i_live, *i_reference)) return ICS_BASE_UNIFORMITY + GU_ERR_SIZE;
    return BDS_Recompute(GU_MODE_RECOMPUTE, i_live->m_imageData, i_reference->m_imageData,
                         i_live->m_width, i_live->m_height, i_outputType);
  }
  BDS_StoredBlackUse l_use{GU_MODE_RECOMPUTE, i_live, i_outputType};
  return BDS_IcsWithStoredBlack(BDS_RecomputeWithStoredBlack, &l_use);
}
