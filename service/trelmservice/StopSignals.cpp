#include "StopSignals.h"

#include "TrelmService.h"

#include <signal.h>

#include <cstring>

namespace {

// Runs on whichever thread the signal reaches: it only sets the service's stop flag.
void onStopSignal(int) { TrelmService::requestStop(); }

}  // namespace

bool installStopSignals() {
  struct sigaction l_action;
  memset(&l_action, 0, sizeof l_action);
  l_action.sa_handler = onStopSignal;
  sigemptyset(&l_action.sa_mask);
  // Calls that the signal interrupts go on where they can.
  l_action.sa_flags = SA_RESTART;
  const bool l_term = sigaction(SIGTERM, &l_action, nullptr) == 0;
  const bool l_int = sigaction(SIGINT, &l_action, nullptr) == 0;
  return l_term && l_int;
}
