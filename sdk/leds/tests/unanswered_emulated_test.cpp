// LEDs switched off one by one on the emulated scanner through the real transport: a scanner
// that stops answering, or answers too late, is sent the first command of the sequence only,
// so a close or the end of a capture waits out one exchange, not thirteen; a scanner that
// answers, even with a failure, gets every command.
#include <gtest/gtest.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "halcore_test_support.h"

namespace {
using Frames = std::vector<std::string>;

const char* const g_a_allOff[] = {
    "20 03 0b 00 00", "20 03 0a 00 00", "20 03 09 00 00", "20 03 08 00 00", "20 03 03 00 00",
    "20 03 02 00 00", "20 03 01 00 00", "20 03 00 00 00", "20 03 04 00 00", "20 03 0c 00 00",
    "20 03 05 00 00", "20 03 06 00 00", "20 03 07 00 00"};
const Frames g_v_allOff(std::begin(g_a_allOff), std::end(g_a_allOff));
const Frames g_v_firstOff = {g_a_allOff[0]};

Frames concat(std::initializer_list<Frames> i_parts) {
  Frames l_all;
  for (const Frames& l_part : i_parts) l_all.insert(l_all.end(), l_part.begin(), l_part.end());
  return l_all;
}

class UnansweredLeds : public dravik_test::EmulatedScannerTest {
 protected:
  // Sensor 0, not manufactured: opens without calibration, raw direct images. With Cablet's
  // waits at a tenth, an unanswered exchange costs 150 ms.
  UnansweredLeds() : EmulatedScannerTest({0, 60}) {}
  void SetUp() override {
    EmulatedScannerTest::SetUp();
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &m_handle, nullptr), RC_OK);
    m_scanner->clearRecords();
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(m_handle);
    EmulatedScannerTest::TearDown();
  }
  // The command frames received since the open, as "20 03 0b 00 00".
  Frames commands() const {
    Frames l_frames;
    for (const std::vector<unsigned char>& l_command : m_scanner->commands()) {
      std::string l_text;
      char l_byte[4];
      for (unsigned char l_b : l_command) {
        snprintf(l_byte, sizeof(l_byte), l_text.empty() ? "%02x" : " %02x", l_b);
        l_text += l_byte;
      }
      l_frames.push_back(l_text);
    }
    return l_frames;
  }
  void closeExpecting(const Frames& i_frames) {
    BDS_CloseBiometricDevice(m_handle);
    EXPECT_EQ(commands(), i_frames);
  }
  // A direct image whose capture ends with the LEDs off, then the close.
  void directThenClose(const Frames& i_frames) {
    BDS_Image l_image = {};
    EXPECT_EQ(BDS_GetDirectImage(m_handle, 10000, &l_image), RC_OK);
    BDS_FreeMemoryOfImage(&l_image);
    // The close ends the extraction thread, whose LEDs-off may still be on its way.
    closeExpecting(i_frames);
  }
  int m_handle = -1;
};

const int g_i_forever = 1 << 30;

TEST_F(UnansweredLeds, SilentScannerGetsTheFirstOfEachSequence) {
  m_scanner->dropAnswers(g_i_forever);
  directThenClose(concat({g_v_firstOff, g_v_firstOff, {"31 00"}}));
}

// An answer later than the exchange waits for it counts as none: it is read by the next
// exchange, which takes it for its own.
TEST_F(UnansweredLeds, LateAnswersEndTheSequenceAtItsFirstCommand) {
  m_scanner->delayAnswers(1000, g_i_forever);  // the exchange waits 150 ms here
  closeExpecting(concat({g_v_firstOff, {"31 00"}}));
}

TEST_F(UnansweredLeds, ScannerThatAnswersGetsEveryCommand) {
  directThenClose(concat({g_v_allOff, g_v_allOff, {"31 00"}}));
}

TEST_F(UnansweredLeds, ScannerThatRefusesTheLedsStillGetsEveryCommand) {
  m_scanner->setAnswerStatus(0x20, 0x01);
  closeExpecting(concat({g_v_allOff, {"31 00"}}));
}
}  // namespace
