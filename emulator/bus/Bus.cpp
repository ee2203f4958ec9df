// The emulated bus: the scanners in plug order and the listeners of plug events.
#include "DravikEmulator.h"
#include "Scenario.h"
#include "ScannerState.h"

#include <stdlib.h>

#include <map>
#include <mutex>

namespace dravik_emulator {

namespace {

// Lock order: the bus lock is a leaf; the delivery lock is held while listeners run, which take
// their own locks after it. Neither is taken with a scanner's lock held: a scanner announces
// its plug changes with its own lock released (ScannerState.h).
struct Bus {
  std::mutex m_lock;
  std::vector<std::shared_ptr<Scanner>> m_scanners;
  bool m_populated = false;  // set up by a test, a scenario or the default
  // Delivery runs under its own lock so that removing a listener waits for its calls.
  std::mutex m_deliveryLock;
  std::map<int, std::pair<PlugListener, void*>> m_listeners;
  int m_nextListener = 1;
};

Bus& bus() {
  static Bus* l_bus = new Bus();  // lives for the process: worker threads may still report
  return *l_bus;
}

std::shared_ptr<Scanner> addScanner(const ScannerConfig& i_config, bool i_announce) {
  std::shared_ptr<Scanner> l_scanner = std::make_shared<Scanner>(i_config);
  {
    std::lock_guard<std::mutex> l_lock(bus().m_lock);
    bus().m_scanners.push_back(l_scanner);
  }
  l_scanner->replug(i_announce);
  return l_scanner;
}

// The scanners of the scenario (or the default one) were plugged before the program started:
// they are found by enumeration, not announced.
void populateOnce() {
  {
    std::lock_guard<std::mutex> l_lock(bus().m_lock);
    if (bus().m_populated) return;
    bus().m_populated = true;
  }
  std::vector<ScenarioScanner> l_scenario;
  const char* l_path = getenv("DRAVIK_EMULATOR");
  if (l_path && *l_path && LoadScenario(l_path, l_scenario) == 0) {
    for (const ScenarioScanner& l_entry : l_scenario) {
      std::shared_ptr<Scanner> l_scanner = addScanner(l_entry.m_config, false);
      l_scanner->setTimeline(l_entry.m_timeline, l_entry.m_loop);
    }
    return;
  }
  addScanner(ScannerConfig(), false);
}

}  // namespace

std::shared_ptr<Scanner> plugScanner(const ScannerConfig& i_config) {
  {
    std::lock_guard<std::mutex> l_lock(bus().m_lock);
    bus().m_populated = true;
  }
  return addScanner(i_config, true);
}

std::vector<std::shared_ptr<Scanner>> scanners() {
  populateOnce();
  std::lock_guard<std::mutex> l_lock(bus().m_lock);
  return bus().m_scanners;
}

void resetBus() {
  std::vector<std::shared_ptr<Scanner>> l_old;
  {
    std::lock_guard<std::mutex> l_lock(bus().m_lock);
    bus().m_populated = true;
    l_old.swap(bus().m_scanners);
  }
  for (const std::shared_ptr<Scanner>& l_scanner : l_old) l_scanner->unplug();
}

std::vector<Port> hostPorts() {
  std::vector<Port> l_ports;
  for (const std::shared_ptr<Scanner>& l_scanner : scanners()) {
    const uint64_t l_generation = l_scanner->generation();
    if (l_scanner->hostPresent(l_generation)) l_ports.push_back(Port{l_scanner, l_generation});
  }
  return l_ports;
}

int addPlugListener(PlugListener i_listener, void* i_context) {
  if (!i_listener) return 0;
  std::lock_guard<std::mutex> l_lock(bus().m_deliveryLock);
  const int l_id = bus().m_nextListener++;
  bus().m_listeners[l_id] = std::make_pair(i_listener, i_context);
  return l_id;
}

void removePlugListener(int i_id) {
  std::lock_guard<std::mutex> l_lock(bus().m_deliveryLock);
  bus().m_listeners.erase(i_id);
}

void BusAnnounce(int i_event, uint16_t i_vendor, uint16_t i_product, const char* i_instance) {
  std::lock_guard<std::mutex> l_lock(bus().m_deliveryLock);
  for (const auto& l_entry : bus().m_listeners)
    l_entry.second.first(i_event, i_vendor, i_product, i_instance, l_entry.second.second);
}

}  // namespace dravik_emulator
