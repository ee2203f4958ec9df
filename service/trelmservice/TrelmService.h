// The service object: creates the one TrelmManager and runs the service thread, which
// repeats the cycle device start, Device Manager connection, announcement and heartbeat.
#pragma once

#include "tessel.h"
#include "tessel_hold.h"

class TrelmManager;

class TrelmService {
 public:
  TrelmService();
  virtual ~TrelmService();
  TrelmService(const TrelmService&) = delete;
  TrelmService& operator=(const TrelmService&) = delete;

  // Returns only after a stop.
  void start();
  void stop();

  // Asks the service loop to end, as stop does, without waiting: safe in a signal handler.
  static void requestStop();

  // Test hook: the pause between two connection attempts, 3000 ms by default; also read once
  // from $DRAVIK_TRELM_RECONNECT_MS. Values outside 1..60000 are ignored.
  static void setReconnectWaitMs(int i_milliseconds);

 private:
  static void* serviceProcess_win(void* i_service);
  void serviceProcess();
  bool running() const;
  // The reconnection pause, cut short by a stop.
  void waitWhileRunning(int i_milliseconds) const;

  TrelmManager* m_manager = nullptr;
  // "TrelmServiceEvent": set by the service thread as it ends.
  tessel::Handle m_event;
};
