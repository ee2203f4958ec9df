// Every wait of the SDK that tests shorten, and its other test switch, in one place. Each field
// is read once from the environment variable named beside it, at the first use; a wait's
// variable is a plain number of milliseconds that can only shorten it: a value above the
// default, or one that is not a plain number, leaves the default. Attempt counts and the
// waits that applications set are not here.
#pragma once

#include <stdint.h>

struct BDS_SdkTimes {
  uint32_t m_openSettleMs;            // DRAVIK_TEST_OPEN_SETTLE_MS (200): open, after the transport
  uint32_t m_extractionStartMs;       // DRAVIK_TEST_EXTRACTION_START_MS (2000): open, before the
                                      // extraction thread is let go
  uint32_t m_openMutexWaitMs;         // DRAVIK_TEST_OPEN_MUTEX_WAIT_MS (10000): the open marker
                                      // held by another process
  uint32_t m_selectModePauseMs;       // DRAVIK_TEST_SELECT_MODE_PAUSE_MS (500): SelectMode's
                                      // retry after stopping a running acquisition
  uint32_t m_brokenMarginMs;          // DRAVIK_TEST_BROKEN_MARGIN_MS (100): the broken-device
                                      // close, between the getters' end and the close
  uint32_t m_plugPollMs;              // DRAVIK_TEST_PLUG_POLL_MS (200): a plug event's poll for
                                      // device 0 to close or its calibration to end
  uint32_t m_autotestStartMs;         // DRAVIK_TEST_AUTOTEST_START_MS (100): autotest, between
                                      // the open and the counted time
  uint32_t m_calibrationTimeoutMs;    // DRAVIK_TEST_CALIBRATION_TIMEOUT_MS (15000): the open's
                                      // calibration outcome
  uint32_t m_calibrationHandshakeMs;  // DRAVIK_TEST_CALIBRATION_HANDSHAKE_MS (5000): the
                                      // extraction thread held for the calibrating call
  uint32_t m_manufacturingCaptureMs;  // DRAVIK_TEST_MANUFACTURING_CAPTURE_MS (5000): the raw
                                      // capture of the manufacturing calibration
  // Not a time: DRAVIK_TEST_PLUGINS_BESIDE_ONLY, any non-empty value, loads plug-ins from
  // Halcore's own folder only, never from the default search path, so that tests whose
  // stand-ins lie beside the program never reach the real plug-ins of the build folder.
  bool m_pluginsBesideOnly;
};

// A copy of the record; the environment is read at the first call.
BDS_SdkTimes BDS_Sdk_Times();
// Reads the environment again, for a test that changes a variable within its process.
void BDS_Sdk_ReloadTimes();
