// The emulated scanner as the host sees it: its stream with the faults tests ask for, the
// controller's firmware load and renumeration, and the scenario file.
#include "DravikEmulator.h"
#include "IlvEngine.h"
#include "Scenario.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <string.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "test_env.h"

namespace dravik_emulator {
namespace {

// One transfer together with what its submitter waits on. It must outlive the completion, because
// the request points into m_buffer and carries the struct itself as context.
struct Pending {
  StreamRequest m_request;
  std::vector<unsigned char> m_buffer;
  std::mutex m_lock;
  std::condition_variable m_done;
  bool m_completed = false;
};

void onDone(StreamRequest* i_request, void* i_context) {
  (void)i_request;
  Pending* l_pending = static_cast<Pending*>(i_context);
  // The notification is sent with the lock held, so the waiting read cannot return and destroy the
  // struct while it is still in use here.
  std::lock_guard<std::mutex> l_lock(l_pending->m_lock);
  l_pending->m_completed = true;
  l_pending->m_done.notify_all();
}

// Gives each test a freshly plugged scanner with small frames and no pacing, on a bus that is
// reset before and after, so nothing carries over between tests.
class EmulatedScanner : public testing::Test {
 protected:
  void SetUp() override {
    resetBus();
    ScannerConfig l_config;
    // Zero turns off the worker's frame timing, so a read is answered as soon as a frame is
    // rendered.
    l_config.m_framesPerSecond = 0.0;
    l_config.m_renumerationDelayMs = 1;
    m_scanner = plugScanner(l_config);
    // Small frames: area 1 shrunk to 100 x 50.
    std::vector<unsigned char> l_c3 = m_scanner->container(3);
    // Bytes 8-9 hold the area's width and 10-11 its height, low byte first. They follow the area's
    // x and y at 4-7.
    l_c3[8] = 100;
    l_c3[9] = 0;
    l_c3[10] = 50;
    l_c3[11] = 0;
    m_scanner->setContainer(3, l_c3);
  }
  void TearDown() override { resetBus(); }
  // Sends a frame on endpoint 0x01 and fetches its answer from 0x81, so that no old answer is left
  // for the next command to pick up. The answer's status is not looked at.
  void command(std::vector<unsigned char> i_frame) {
    int l_n = 0;
    ASSERT_EQ(m_scanner->hostBulk(m_scanner->generation(), 0x01, i_frame.data(),
                                  (int)i_frame.size(), 100, &l_n),
              0);
    unsigned char l_answer[64];
    ASSERT_EQ(m_scanner->hostBulk(m_scanner->generation(), 0x81, l_answer, 64, 100, &l_n), 0);
  }
  // One bulk transfer of up to i_size bytes from the stream.
  std::vector<unsigned char> read(int i_size) {
    Pending l_pending;
    l_pending.m_buffer.assign((size_t)i_size, 0);
    l_pending.m_request.m_address = 0x82;
    l_pending.m_request.m_buffer = l_pending.m_buffer.data();
    l_pending.m_request.m_size = i_size;
    l_pending.m_request.m_complete = onDone;
    l_pending.m_request.m_context = &l_pending;
    EXPECT_EQ(m_scanner->hostSubmit(m_scanner->generation(), &l_pending.m_request), 0);
    std::unique_lock<std::mutex> l_lock(l_pending.m_lock);
    // The predicate covers a transfer that completes before the wait begins, whose notification
    // would otherwise be missed.
    l_pending.m_done.wait(l_lock, [&] { return l_pending.m_completed; });
    // Trimmed to what arrived, so tests can read the transfer's length off the vector's size.
    l_pending.m_buffer.resize((size_t)l_pending.m_request.m_length);
    return l_pending.m_buffer;
  }
  std::shared_ptr<Scanner> m_scanner;
};

uint32_t frameNumber(const std::vector<unsigned char>& i_header) {
  return (uint32_t)i_header[12] | ((uint32_t)i_header[13] << 8) | ((uint32_t)i_header[14] << 16) |
         ((uint32_t)i_header[15] << 24);
}

TEST_F(EmulatedScanner, StreamFaultsShowInTheBytes) {
  // Command 0x30 starts the stream; until then a submitted read would get no frame.
  command({0x30, 0x00});
  // A whole frame is the 16-byte header and 5000 pixels, 5016 bytes.
  const size_t l_frame = 16 + 100 * 50;
  std::vector<unsigned char> l_first = read((int)l_frame);
  ASSERT_EQ(l_first.size(), l_frame);
  EXPECT_EQ(frameNumber(l_first), 1u);
  EXPECT_EQ(l_first[16], 235) << "empty glass";

  m_scanner->skipFrameNumbers(2);
  // The last number was 1, so the next is 1 + 1 + 2 = 4.
  EXPECT_EQ(frameNumber(read((int)l_frame)), 4u) << "numbers 2 and 3 skipped";

  m_scanner->truncateNextFrame(100);
  // The transfer asks for 5016 bytes but ends at 116, because the queue runs empty and the next
  // frame is made only for the next request. This short frame is number 5, hence the 6 below.
  EXPECT_EQ(read((int)l_frame).size(), 16u + 100u) << "the frame stops early; the next begins";
  EXPECT_EQ(frameNumber(read((int)l_frame)), 6u);

  m_scanner->injectShortChunks(11, 16);
  // Each read has room for far more than a chunk, so a size of 16 shows that the chunk ended the
  // transfer.
  for (int l_i = 0; l_i < 11; ++l_i) ASSERT_EQ(read(65536).size(), 16u) << "chunk " << l_i;
  EXPECT_EQ(read(65536).size(), l_frame) << "frames resume";
  // The eleven chunks used up no frame numbers: 6 came before them and 7 after.
  EXPECT_EQ(m_scanner->lastFrameNumber(), 7u);
}

TEST_F(EmulatedScanner, ModeSelectsTheAreaAndStopDropsTheStream) {
  std::vector<unsigned char> l_c3 = m_scanner->container(3);
  // Area records are 16 bytes long and start at byte 4, so area 2 starts at 20. Its width is at
  // offset 4 and its height at offset 6 within the record.
  l_c3[20 + 4] = 30;  // area 2: 30 x 20
  l_c3[20 + 5] = 0;
  l_c3[20 + 6] = 20;
  l_c3[20 + 7] = 0;
  m_scanner->setContainer(3, l_c3);
  // The mode is set before the stream starts, since the scanner refuses a mode change while
  // streaming.
  command({0x32, 0x01, 0x02});
  EXPECT_EQ(m_scanner->deviceMode(), 2);
  command({0x30, 0x00});
  // Only the header is read; the 600 pixels of the 30 x 20 frame stay behind in the queue.
  std::vector<unsigned char> l_header = read(16);
  EXPECT_EQ(l_header[8], 30);
  EXPECT_EQ(l_header[10], 20);
  command({0x31, 0x00});
  EXPECT_FALSE(m_scanner->streaming());
}

TEST_F(EmulatedScanner, AnswersCanBeDroppedDelayedOrForced) {
  const uint64_t l_gen = m_scanner->generation();
  unsigned char l_frame[2] = {0x70, 0x00};
  unsigned char l_answer[64];
  int l_n = 0;
  m_scanner->dropAnswers(1);
  m_scanner->hostBulk(l_gen, 0x01, l_frame, 2, 100, &l_n);
  // The command itself was accepted; only its answer is missing, so the host's read runs out after
  // 20 ms.
  EXPECT_EQ(m_scanner->hostBulk(l_gen, 0x81, l_answer, 64, 20, &l_n), BDS_USB_TIMEOUT);
  m_scanner->delayAnswers(80, 1);
  m_scanner->hostBulk(l_gen, 0x01, l_frame, 2, 100, &l_n);
  EXPECT_EQ(m_scanner->hostBulk(l_gen, 0x81, l_answer, 64, 20, &l_n), BDS_USB_TIMEOUT) << "late";
  // A late answer is not lost by the read that timed out: the 80 ms delay outlasts the first 20 ms
  // wait, and the longer wait collects it.
  EXPECT_EQ(m_scanner->hostBulk(l_gen, 0x81, l_answer, 64, 500, &l_n), 0);
  m_scanner->setAnswerStatus(0x70, 0x2F);
  m_scanner->hostBulk(l_gen, 0x01, l_frame, 2, 100, &l_n);
  ASSERT_EQ(m_scanner->hostBulk(l_gen, 0x81, l_answer, 64, 100, &l_n), 0);
  // Byte 2 of an answer is its status, after the command identifier and the length.
  EXPECT_EQ(l_answer[2], 0x2F);
  m_scanner->stallCommands(1);
  EXPECT_EQ(m_scanner->hostBulk(l_gen, 0x01, l_frame, 2, 100, &l_n), BDS_USB_STALL);
  // The dropped, delayed and forced answers belong to commands that were received, so they count;
  // the stalled one does not.
  EXPECT_EQ(m_scanner->commands().size(), 3u);
}

// A program's emulator is out of a test's reach: its record of commands goes to a file.
TEST(EmulatedScannerRecord, CommandsReceivedGoToTheRecordFile) {
  resetBus();
  const std::string l_path = dravik_test::processDir() + "/commands.txt";
  ScannerConfig l_config;
  l_config.m_commandRecord = l_path;
  std::shared_ptr<Scanner> l_scanner = plugScanner(l_config);
  unsigned char l_led[5] = {0x20, 0x03, 0x0B, 0x00, 0x00};
  unsigned char l_stop[2] = {0x31, 0x00};
  int l_n = 0;
  ASSERT_EQ(l_scanner->hostBulk(l_scanner->generation(), 0x01, l_led, 5, 100, &l_n), 0);
  l_scanner->stallCommands(1);  // refused: not received
  EXPECT_EQ(l_scanner->hostBulk(l_scanner->generation(), 0x01, l_stop, 2, 100, &l_n),
            BDS_USB_STALL);
  ASSERT_EQ(l_scanner->hostBulk(l_scanner->generation(), 0x01, l_stop, 2, 100, &l_n), 0);
  // The file is read while the scanner is still plugged, so each line must have reached it by the
  // time hostBulk returned.
  std::ifstream l_file(l_path);
  std::vector<std::string> l_lines;
  for (std::string l_line; std::getline(l_file, l_line);) l_lines.push_back(l_line);
  // Bytes are written as two lower-case hex digits with spaces between. The stop command appears
  // once although it was sent twice.
  EXPECT_EQ(l_lines, (std::vector<std::string>{"20 03 0b 00 00", "31 00"}));
  EXPECT_EQ(l_scanner->commands().size(), 2u);
  resetBus();
}

TEST_F(EmulatedScanner, BlankControllerRunsOnlyAnImageWithTheMarker) {
  // Removes the scanner that SetUp plugged, so the blank one is alone on the bus.
  resetBus();
  ScannerConfig l_config;
  l_config.m_blank = true;
  l_config.m_renumerationDelayMs = 1;
  auto l_scanner = plugScanner(l_config);
  uint64_t l_gen = l_scanner->generation();
  uint16_t l_vendor = 0;
  uint16_t l_product = 0;
  l_scanner->hostIds(l_gen, &l_vendor, &l_product);
  EXPECT_EQ(l_vendor, BLANK_CONTROLLER_VENDOR_ID);
  BDS_UsbEndpoint l_endpoints[8];
  EXPECT_EQ(l_scanner->hostEndpoints(l_gen, l_endpoints, 8), 1) << "control only";
  unsigned char l_hold = 1;
  unsigned char l_release = 0;
  unsigned char l_foreign[4] = {0x80, 0xFE, 0, 0};
  EXPECT_EQ(l_scanner->hostControl(l_gen, 0x40, 0xA8, 0, 0, nullptr, 0), BDS_USB_STALL)
      << "no firmware";
  // Loading follows a fixed order: 1 written to 0xE600 holds the controller, the image is written
  // to its memory, and 0 releases it. Whether the image runs is decided at the release.
  l_scanner->hostControl(l_gen, 0x40, 0xA0, 0xE600, 0, &l_hold, 1);
  l_scanner->hostControl(l_gen, 0x40, 0xA0, 0x0000, 0, l_foreign, 4);
  l_scanner->hostControl(l_gen, 0x40, 0xA0, 0xE600, 0, &l_release, 1);
  EXPECT_FALSE(l_scanner->firmwareRunning()) << "not our image";
  // The marker text is followed by three version bytes; the middle one, 0x05, is what container 0
  // shows at byte 1 later on.
  unsigned char l_image[11] = {'D', 'R', 'A', 'V', 'I', 'K', 'F', 'W', 0x02, 0x05, 0x01};
  // Eleven bytes from 0x3FF8 would end at 0x4002, and the write is refused.
  EXPECT_EQ(l_scanner->hostControl(l_gen, 0x40, 0xA0, 0x3FF8, 0, l_image, 11), BDS_USB_STALL)
      << "beyond the controller's memory";
  l_scanner->hostControl(l_gen, 0x40, 0xA0, 0xE600, 0, &l_hold, 1);
  // Loaded at 0x0200 rather than 0, so the marker is found even when it is not at the start of
  // memory.
  l_scanner->hostControl(l_gen, 0x40, 0xA0, 0x0200, 0, l_image, 11);
  l_scanner->hostControl(l_gen, 0x40, 0xA0, 0xE600, 0, &l_release, 1);
  EXPECT_TRUE(l_scanner->firmwareRunning());
  EXPECT_EQ(l_scanner->hostControl(l_gen, 0x40, 0xA8, 0, 0, nullptr, 0), 0);
  // The scanner left the bus to renumerate. The old generation stays absent even if the worker has
  // already brought the scanner back, so this check does not depend on the 1 ms delay.
  EXPECT_FALSE(l_scanner->hostPresent(l_gen));
  EXPECT_TRUE(dravik_test::eventually([&] { return l_scanner->plugged(); }));
  // The scanner comes back under a new generation, and calls made with the old one no longer reach
  // it.
  l_gen = l_scanner->generation();
  ASSERT_TRUE(l_scanner->hostPresent(l_gen));
  l_scanner->hostIds(l_gen, &l_vendor, &l_product);
  EXPECT_EQ(l_vendor, SCANNER_VENDOR_ID);
  EXPECT_EQ(l_scanner->container(0)[1], 0x05) << "the image's version";
  // A power cycle loses the loaded firmware; a blank EEPROM gives the blank identity again.
  l_scanner->unplug();
  l_scanner->replug();
  l_scanner->hostIds(l_scanner->generation(), &l_vendor, &l_product);
  EXPECT_EQ(l_vendor, BLANK_CONTROLLER_VENDOR_ID);
}

TEST(Scenario, ParsesScannersAndRefusesWhatItDoesNotKnow) {
  std::vector<ScenarioScanner> l_scanners;
  ASSERT_EQ(
      ParseScenario("serial = A-1\n"
                    "fps = 0   # unpaced\n"
                    "scene = empty 3\n"
                    "scene = fingers 4 10\n"
                    "[scanner]\n"
                    "blank = 1\nsensor = 0xC3\nfirmware = 0x010502\nloop = 1\nscene = smudge 2\n"
                    "command_record = /tmp/x/commands.txt\n",
                    l_scanners),
      0);
  // The keys ahead of the section header make the first scanner, and the header starts a second
  // instead of renaming the first.
  ASSERT_EQ(l_scanners.size(), 2u);
  EXPECT_EQ(l_scanners[0].m_config.m_serial, "A-1");
  EXPECT_EQ(l_scanners[0].m_config.m_framesPerSecond, 0.0);
  ASSERT_EQ(l_scanners[0].m_timeline.size(), 2u);
  EXPECT_EQ(l_scanners[0].m_timeline[1].m_fingers.size(), 4u);
  EXPECT_EQ(l_scanners[0].m_timeline[1].m_frames, 10u);
  EXPECT_TRUE(l_scanners[1].m_config.m_blank);
  EXPECT_EQ(l_scanners[1].m_config.m_sensorId, 0xC3);
  EXPECT_EQ(l_scanners[1].m_config.m_firmwareVersion, 0x010502u);
  EXPECT_TRUE(l_scanners[1].m_loop);
  EXPECT_EQ(l_scanners[1].m_timeline[0].m_kind, SceneKind::Smudge);
  EXPECT_EQ(l_scanners[1].m_config.m_commandRecord, "/tmp/x/commands.txt");
  // Settings stay with their own section: the second scanner's record path must not show up in the
  // first.
  EXPECT_TRUE(l_scanners[0].m_config.m_commandRecord.empty());
  // Several of these sit just past a limit: 256 no longer fits a byte, 0x1000000 needs more than
  // three bytes, and five fingers is one more than a scene takes. Others lack a value or carry one
  // word too many.
  const char* kBad[] = {
      "sensor = 256\n",      "fps = -1\n",        "colour = red\n",   "scene = fingers 5 3\n",
      "scene = empty\n",     "blank = yes\n",     "no equals sign\n", "firmware = 0x1000000\n",
      "scene = empty 3 4\n", "command_record =\n"};
  for (const char* l_text : kBad) {
    EXPECT_EQ(ParseScenario(l_text, l_scanners), -1) << l_text;
    // On the first pass the vector still holds the two scanners parsed above, so this shows that a
    // failure clears old results.
    EXPECT_TRUE(l_scanners.empty());
  }
  EXPECT_EQ(LoadScenario("/nonexistent/scenario", l_scanners), -1);
}

TEST(Scenario, FingerTimelineArrivesSettlesAndLeaves) {
  const std::vector<SceneStep> l_steps = fingerTimeline(4, 5, 3, 6);
  ASSERT_EQ(l_steps.size(), 4u);
  EXPECT_EQ(l_steps[0].m_kind, SceneKind::Empty);
  EXPECT_EQ(l_steps[1].m_kind, SceneKind::Fingers);
  // The last argument, 6, is the length of the settled step, the second of the two finger steps.
  EXPECT_EQ(l_steps[2].m_frames, 6u);
  ASSERT_EQ(l_steps[2].m_fingers.size(), 4u);
  // Neighbouring fingers stand 400 output pixels apart.
  EXPECT_DOUBLE_EQ(l_steps[2].m_fingers[1].m_x - l_steps[2].m_fingers[0].m_x, 400.0);
  EXPECT_EQ(l_steps[3].m_kind, SceneKind::Empty);
}

}  // namespace
}  // namespace dravik_emulator
