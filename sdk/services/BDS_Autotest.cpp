/*
 * Measures whether a scanner delivers its live images without gaps for a given time.
 * BDS_RunAutotest opens the device with a local state as user context, installs the callback and
 * sleeps, while the callback counts images on the extraction thread. The two share only that
 * state: m_running starts the counting, and the counters are copied to the report before the
 * device is closed.
 */
#include "BDS_SDKServices.h"

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SdkTiming.h"

int BDS_AutotestCallback(int, BDS_Image* i_image, BDS_LiveProcessInfo*, unsigned char*,
                         void* i_userContext) {
  BDS_AutotestState* l_state = static_cast<BDS_AutotestState*>(i_userContext);
  // Images that arrive before m_running is set are ignored, so the start-up phase cannot count as
  // loss.
  if (!l_state || !i_image || !l_state->m_running) return 0;
  // The first counted image has no predecessor and only sets the starting number.
  if (l_state->m_imagesReceived > 0) {
    uint32_t l_expected = l_state->m_lastImageNumber + 1;
    if (i_image->m_imageNumber != l_expected) {
      // With 7 as the last number, 8 is expected; if 10 arrives, 2 images are lost in one gap. The
      // unsigned addition wraps, so 0 after the highest number is no gap.
      int l_lost = static_cast<int>(i_image->m_imageNumber - l_expected);
      l_state->m_gaps++;
      l_state->m_imagesLost += l_lost;
      BDS_LOG(1, "Autotest has lost %i image(s) at position %i.\n", l_lost,
              l_state->m_imagesReceived.load());
    }
  }
  l_state->m_imagesReceived++;
  l_state->m_lastImageNumber = i_image->m_imageNumber;
  // Simulates a slow consumer: the pause holds up the thread that delivers the images.
  Sleep(static_cast<uint32_t>(l_state->m_pauseMs));
  return 0;
}

namespace {
int BDS_RunAutotest(int i_deviceIndex, const BDS_AutotestSettings* i_settings,
                    BDS_AutotestReport* o_report) {
  if (i_deviceIndex < 0 || i_deviceIndex >= BDS_MAX_DEVICES) return RC_INVALID_DEVICE_INDEX;
  // The test opens and closes the device itself, so it must not take over one already in use.
  if (g_s_deviceSessions[i_deviceIndex].m_state != BD_CLOSED) {
    BDS_LOG(1, "Exiting BDS_Autotest: device not closed.\n");
    return RC_DEVICE_ALREADY_OPEN;
  }
  // Zero is valid for both times; missing structures share the code for a negative time.
  if (!i_settings || !o_report || i_settings->m_testDurationMs < 0 || i_settings->m_pauseMs < 0) {
    BDS_LOG(1, "Exiting BDS_Autotest: invalid settings.\n");
    return RC_INVALID_TIMEOUT;
  }
  BDS_AutotestState l_state;
  l_state.m_running = 0;
  l_state.m_pauseMs = i_settings->m_pauseMs;
  l_state.m_imagesReceived = 0;
  l_state.m_imagesLost = 0;
  l_state.m_lastImageNumber = 0;
  l_state.m_gaps = 0;
  int l_handle = -1;
  // The state lives on this stack frame, so every path after a successful open must close the
  // device before returning.
  int l_result = BDS_OpenBiometricDevice(i_deviceIndex, &l_handle, &l_state);
  if (l_result != RC_OK) return l_result;
  l_result = BDS_SetParametersForLiveMode(l_handle, i_settings->m_liveSamplingMode);
  if (l_result == RC_OK) l_result = BDS_DefineLiveProcess(l_handle, BDS_AutotestCallback);
  if (l_result != RC_OK) {
    BDS_CloseBiometricDevice(l_handle);
    return l_result;
  }
  // Lets the live stream settle before counting begins.
  Sleep(BDS_Sdk_Times().m_autotestStartMs);
  l_state.m_running = 1;
  Sleep(static_cast<uint32_t>(i_settings->m_testDurationMs));
  // The callback may still run until the close has ended the extraction thread; the
  // report is taken first, as the counts stood at the end of the test time.
  o_report->m_imagesReceived = l_state.m_imagesReceived;
  o_report->m_imagesLost = l_state.m_imagesLost;
  o_report->m_gaps = l_state.m_gaps;
  BDS_DefineLiveProcess(l_handle, nullptr);
  // The report is already filled, so a failing close changes only the return code.
  return BDS_CloseBiometricDevice(l_handle);
}
}  // namespace

BDS_API int BDS_Autotest(int i_deviceIndex, const BDS_AutotestSettings* i_settings,
                         BDS_AutotestReport* o_report) {
  BDS_LOG(1, "Entering BDS_Autotest.\n");
  int l_result = BDS_RunAutotest(i_deviceIndex, i_settings, o_report);
  BDS_LOG(1, "Exiting BDS_Autotest with return code %d.\n", l_result);
  return l_result;
}
