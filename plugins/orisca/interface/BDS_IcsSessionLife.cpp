#include <new>

#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "DTPR_Context.h"
#include "GlobalUniformity.h"

ICS_API int BDS_ICS_Open27(BDS_IcsSession* io_session) {
  if (!io_session) return ICS_ERROR_ALLOCATION;
  io_session->m_size = ICS_SESSION_SIZE;
  io_session->m_data = nullptr;
  IcsSessionData* l_data = new (std::nothrow) IcsSessionData{};
  if (!l_data) return ICS_ERROR_ALLOCATION;
  l_data->m_rolledInternalStatus = -1;
  l_data->m_multiThread = new (std::nothrow) IcsMultiThread();
  if (!l_data->m_multiThread) {
    delete l_data;
    return ICS_ERROR_ALLOCATION;
  }
  int l_result = GeometryLib_Create(&l_data->m_geometry);
  if (l_result != 0) {
    delete l_data->m_multiThread;
    delete l_data;
    return l_result;
  }
  io_session->m_data = l_data;
  return 0;
}

ICS_API int BDS_ICS_Close27(BDS_IcsSession* io_session) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data) return ICS_BASE_GEOMETRY + GEOMETRY_ERR_ARGUMENT;
  int l_result = 0;
  {
    // A detection left open by its capture ends with the session.
    IcsPresenceLock l_lock(*l_data->m_multiThread);
    DTPR_ReleaseContext(l_data->m_dtpr);
    l_data->m_dtpr = nullptr;
  }
  {
    IcsCalibrationLock l_lock(*l_data->m_multiThread);
    l_result = BDS_IcsResult(GeometryLib_Destroy(&l_data->m_geometry), ICS_BASE_GEOMETRY);
    l_data->m_geometry = nullptr;
    // The flat-field state and the stored black image are the process's: closing any
    // session drops them for all.
    GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
    int l_uniformity = BDS_IcsResult(GlobalUniformity_Free(), ICS_BASE_UNIFORMITY);
    if (l_result == 0) l_result = l_uniformity;
    BDS_IcsReleaseStoredBlack();
  }
  delete l_data->m_multiThread;
  delete l_data;
  // The record keeps its size; its inside is gone until the next open.
  io_session->m_data = nullptr;
  return l_result;
}
