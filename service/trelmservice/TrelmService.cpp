/*
 * Keeps the manager connected to the Device Manager on a thread of its own while the caller of
 * start() waits. That thread starts the device, retries the connection, then polls the link at the
 * heartbeat, and begins again when the link is lost. Two process-wide values control it: the run
 * state, through which stop() and the thread answer each other, and the stop request, which a
 * signal handler may set. The thread signals m_event as its last act, which releases start().
 */
#include "TrelmService.h"

#include "BDS_OSThread.h"
#include "TrelmLog.h"
#include "TrelmManager.h"

#include <atomic>
#include <cstdlib>

namespace {

enum { RUN_STATE_RUNNING = 0, RUN_STATE_STOP_ASKED = 1, RUN_STATE_STOPPED = 2 };
constexpr int g_i_reconnectDefaultMs = 3000;
constexpr int g_i_heartbeatDefaultMs = 3000;

// Text that is not a number reads as 0 and so gives the default: "500" yields 500, while "abc",
// "0" and "60001" all yield 3000.
int readReconnectWait() {
  const char* l_text = getenv("DRAVIK_TRELM_RECONNECT_MS");
  int l_value = l_text != nullptr ? atoi(l_text) : 0;
  return (l_value >= 1 && l_value <= 60000) ? l_value : g_i_reconnectDefaultMs;
}

std::atomic<int> g_i_runState{RUN_STATE_STOPPED};
// Set from a signal handler, so it must be lock-free; it stays set once the end was asked.
std::atomic<bool> g_b_stopRequested{false};
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the stop request is set from a signal handler");

// The slice of the reconnection pause after which the loop looks at its state again.
constexpr int g_i_waitSliceMs = 100;
std::atomic<int> g_i_reconnectWaitMs{readReconnectWait()};

}  // namespace

void TrelmService::setReconnectWaitMs(int i_milliseconds) {
  if (i_milliseconds >= 1 && i_milliseconds <= 60000) {
    g_i_reconnectWaitMs = i_milliseconds;
  }
}

TrelmService::TrelmService() {
  g_i_runState = RUN_STATE_STOPPED;
  m_event = tessel::makeEvent(false, true, "TrelmServiceEvent");
}

TrelmService::~TrelmService() {
  // The service thread uses m_manager, so it must have finished before the delete.
  stop();
  delete m_manager;
}

// The request is not cleared by start(): a thread started afterwards ends without entering its
// loop.
void TrelmService::requestStop() { g_b_stopRequested = true; }

bool TrelmService::running() const {
  return g_i_runState == RUN_STATE_RUNNING && !g_b_stopRequested;
}

// Sleeps in slices so that a stop is noticed within about 100 ms: a wait of 250 becomes 100, 100
// and 50.
void TrelmService::waitWhileRunning(int i_milliseconds) const {
  for (int l_left = i_milliseconds; l_left > 0 && running(); l_left -= g_i_waitSliceMs) {
    Sleep(static_cast<uint32_t>(l_left < g_i_waitSliceMs ? l_left : g_i_waitSliceMs));
  }
}

void TrelmService::start() {
  stop();
  if (m_manager == nullptr) {
    m_manager = new TrelmManager();
  }
  // Set before the thread exists, because the thread would find the service stopped and end at
  // once. If the thread cannot be made, the state goes back to STOPPED, or a later stop() would
  // wait forever.
  g_i_runState = RUN_STATE_RUNNING;
  if (BDS_OS_CreateThread(serviceProcess_win, 0, this, nullptr) != 0) {
    TRELM_LOG_MAIN("=== ERROR unable to start the service thread \n");
    g_i_runState = RUN_STATE_STOPPED;
    return;
  }
  WaitForSingleObject(m_event.get(), INFINITE);
  ResetEvent(m_event.get());
}

void TrelmService::stop() {
  if (g_i_runState == RUN_STATE_STOPPED) {
    return;
  }
  // Only the service thread turns this into STOPPED, after its queue has stopped, so stop() can
  // last as long as the manager call in progress.
  g_i_runState = RUN_STATE_STOP_ASKED;
  while (g_i_runState == RUN_STATE_STOP_ASKED) {
    Sleep(100);
  }
}

void* TrelmService::serviceProcess_win(void* i_service) {
  static_cast<TrelmService*>(i_service)->serviceProcess();
  return nullptr;
}

void TrelmService::serviceProcess() {
  m_manager->startQueue();
  while (running()) {
    m_manager->startDevice();
    TRELM_LOG_MAIN("Waiting connection with DM ... \n");
    while (running() && !m_manager->connectToDeviceManager()) {
      waitWhileRunning(g_i_reconnectWaitMs);
    }
    // The inner loop ends on a connection or on a stop; after a stop the device must not be
    // announced.
    if (!running()) {
      break;
    }
    TRELM_LOG_MAIN("Trelm connected with DM. \n");
    m_manager->checkDeviceConnected();
    int l_heartbeat = m_manager->getHeartbeat();
    if (l_heartbeat < 1) {
      l_heartbeat = g_i_heartbeatDefaultMs;
    }
    while (running() && m_manager->isDeviceManagerRunning()) {
      // The heartbeat is slept in tenths so a stop need not wait for all of it: 3000 ms gives
      // slices of 300 ms.
      for (int l_slice = 0; l_slice < 10 && running(); ++l_slice) {
        Sleep(static_cast<uint32_t>(l_heartbeat / 10));
      }
    }
    if (running()) {
      TRELM_LOG_MAIN("DM disconnected. \n");
    }
  }
  m_manager->stopQueue();
  g_i_runState = RUN_STATE_STOPPED;
  SetEvent(m_event.get());
}
