// What the scanner answers at an open and after it, on the fake transport: the self-test, the
// manufacturing container (sensor, layout, areas, lengths), the calibration block it points
// at, the information container, with any one exchange refused. The open fails cleanly or
// gives a device that reads its information and closes; every image buffer comes back.
//
// Input: container 3 (56 bytes), container 0 (10), the self-test's status and report (3), the
// number of the exchange to refuse (0: none) and its status (2), then container 5.
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"

namespace {

const size_t g_z_container0 = 10;
const size_t g_z_header = MANUFACTURING_CONTAINER_SIZE + g_z_container0 + 3 + 2;

// The test hooks that shorten the open's waits, and folders of this process.
void setUpOnce() {
  static const bool s_done = [] {
    setenv("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS", "1", 1);
    setenv("DRAVIK_TEST_CALIBRATION_HANDSHAKE_MS", "1", 1);
    setenv("DRAVIK_TEST_PLUGINS_BESIDE_ONLY", "1", 1);
    halcore_test::useShortWaits();  // last: it has the SDK read the variables above too
    const char* l_tmp = getenv("TMPDIR");
    const std::string l_locks = std::string(l_tmp && *l_tmp ? l_tmp : "/tmp") +
                                "/dravik-answers-fuzz-" + std::to_string(getpid());
    mkdir(l_locks.c_str(), 0700);
    setenv("DRAVIK_LOCK_DIR", l_locks.c_str(), 1);
    return true;
  }();
  (void)s_done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  if (i_size < g_z_header) return 0;
  setUpOnce();
  fake_cablet::Scanner l_scanner;
  const uint8_t* l_at = i_data;
  l_scanner.m_containers[3].assign(l_at, l_at + MANUFACTURING_CONTAINER_SIZE);
  l_at += MANUFACTURING_CONTAINER_SIZE;
  l_scanner.m_containers[0].assign(l_at, l_at + g_z_container0);
  l_at += g_z_container0;
  l_scanner.m_autotestStatus = l_at[0];
  l_scanner.m_autotestReport = static_cast<uint16_t>(l_at[1] | l_at[2] << 8);
  const int l_refused = l_at[3];
  const uint8_t l_status = l_at[4];
  l_scanner.m_containers[5].assign(i_data + g_z_header, i_data + i_size);
  fake_cablet::reset(l_scanner);
  int l_exchanges = 0;
  fake_cablet::setResponder([&](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    const int l_result = fake_cablet::modelAnswer(i_frame, o_answer);
    if (++l_exchanges == l_refused) o_answer[2] = l_status;
    return l_result;
  });
  int l_handle = -1;
  if (BDS_OpenBiometricDevice(0, &l_handle, nullptr) == RC_OK) {
    BDS_DeviceInformations l_informations;
    BDS_GetDeviceInformations(l_handle, &l_informations);
    BDS_CloseBiometricDevice(l_handle);
  }
  if (BDS_GetDeviceSession(0)->m_state != BD_CLOSED || !halcore_test::imageBuffersBalanced())
    abort();
  fake_cablet::reset(fake_cablet::Scanner());
  return 0;
}
