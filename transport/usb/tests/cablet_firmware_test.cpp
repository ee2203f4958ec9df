// The HEX reader and the firmware load: records, the end record, the temporary file.
#include "cablet_fixture.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "BDS_CypressFirmware.h"
#include "BDS_IntelHex.h"
#include "test_env.h"

namespace cablet_test {
namespace {

// A line of HEX text and the parser's result for it, 0 or -1.
struct RecordCase {
  const char* m_line;
  int m_result;
};

TEST(IntelHex, RecordsAreCheckedDigitByDigit) {
  // A record is valid when all its bytes, checksum included, add up to a low byte of 0. In the
  // first row 03 + 00 + 10 + 00 + 02 + AB + 00 is 0xC0, and the checksum 40 makes it 0x100. A
  // trailing CR LF is tolerated.
  const RecordCase kCases[] = {
      {":0300100002AB0040", 0},
      {":0300100002AB0040\r\n", 0},
      {":0300100002AB0041", -1},  // checksum
      {":0300100002AB00", -1},    // no checksum byte
      {":0400100002AB0040", -1},  // count larger than the data
      {":0200100002AB0040", -1},  // count smaller than the data
      {":0300100002AG0040", -1},  // not a digit
      {":0300100002AB004", -1},   // odd digit count
      {"0300100002AB0040", -1},   // no colon
      {":00000001FF", 0},
      {":00000001FE", -1},
      {":", -1},
      {"", -1},
  };
  for (const RecordCase& l_case : kCases) {
    BDS_IntelHexRecord l_record;
    EXPECT_EQ(BDS_IntelHex_ParseRecord(l_case.m_line, &l_record), l_case.m_result) << l_case.m_line;
  }
  BDS_IntelHexRecord l_record;
  ASSERT_EQ(BDS_IntelHex_ParseRecord(":0300100002AB0040", &l_record), 0);
  EXPECT_EQ(l_record.m_count, 3);
  EXPECT_EQ(l_record.m_address, 0x0010);
  EXPECT_EQ(l_record.m_type, INTEL_HEX_DATA);
  EXPECT_EQ(l_record.m_data[1], 0xAB);
  // The count is a single byte, so 255 data bytes are the most a record can carry, and
  // BDS_IntelHexRecord has to hold them all.
  std::string l_long = ":FF000000";
  for (int l_i = 0; l_i < 255; ++l_i) l_long += "01";
  l_long += "02";  // 0xFF + 255 * 1 = 0x1FE, the checksum 0x02 makes 0x200
  EXPECT_EQ(BDS_IntelHex_ParseRecord(l_long.c_str(), &l_record), 0) << "the longest record";
}

// Opens a blank controller directly through the USB layer, without a session or an enumeration, so
// that vendorRequests holds only what the load under test sent.
class FirmwareLoad : public CabletTest {
 protected:
  void SetUp() override {
    // Comes first because it resets the bus, which would remove a scanner plugged earlier.
    CabletTest::SetUp();
    dravik_emulator::ScannerConfig l_config = fastConfig();
    l_config.m_blank = true;
    m_scanner = plug(l_config);
    ASSERT_EQ(BDS_Usb_ListDevices(&m_list), BDS_USB_OK);
    ASSERT_EQ(BDS_Usb_Open(m_list, 0, &m_device), BDS_USB_OK);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the device, then the list it was opened from, and the bus last.
    BDS_Usb_Close(m_device);
    BDS_Usb_FreeList(m_list);
    CabletTest::TearDown();
  }
  int load(const std::string& i_text) {
    FILE* l_file = BDS_Cypress_CreateFirmwareFile(
        m_path.c_str(), reinterpret_cast<const unsigned char*>(i_text.data()), i_text.size());
    // Differs from the loader's own 0 and -1, so a file that could not be created is not mistaken
    // for a failed load.
    if (!l_file) return -99;
    return BDS_Cypress_LoadHexFile(m_device, l_file, m_path.c_str());
  }
  std::shared_ptr<dravik_emulator::Scanner> m_scanner;
  BDS_UsbDeviceList* m_list = nullptr;
  BDS_UsbDevice* m_device = nullptr;
  // Has to be the path BDS_Cypress_DownloadFirmware uses itself, since the link test places its
  // link here and then calls that function.
  std::string m_path = dravik_test::processDir() + "/tmp/temp.file";
};

// Faulty or foreign lines are passed over without failing the load. The record after the end
// record has a correct checksum (03 + 20 + 02 + AB + 30 = 0x100), so only its position keeps it
// out.
TEST_F(FirmwareLoad, GoodDataRecordsAreWrittenOthersSkipped) {
  const std::string l_text =
      "junk line\n"
      ":0300100002AB0040\n"
      ":0300100002AB0041\n"  // bad checksum
      ":020000040000FA\n"    // extended address: not ours
      ":0300100002ZZ0040\n"
      ":00000001FF\n"
      ":0300200002AB0030\n";  // after the end
  EXPECT_EQ(load(l_text), 0);
  const auto l_requests = m_scanner->vendorRequests();
  // CPU held, one data record, CPU released.
  ASSERT_EQ(l_requests.size(), 3u);
  EXPECT_EQ(l_requests[0].m_value, 0xE600);
  EXPECT_EQ(l_requests[0].m_data, std::vector<unsigned char>{1});
  EXPECT_EQ(l_requests[1].m_value, 0x0010);
  EXPECT_EQ(l_requests[1].m_data, (std::vector<unsigned char>{0x02, 0xAB, 0x00}));
  EXPECT_EQ(l_requests[2].m_value, 0xE600);
  EXPECT_EQ(l_requests[2].m_data, std::vector<unsigned char>{0});
  struct stat l_stat;
  EXPECT_EQ(stat(m_path.c_str(), &l_stat), 0) << "a complete load leaves the file";
}

TEST_F(FirmwareLoad, FileWithoutEndRecordFailsAndIsRemoved) {
  // The end record has a wrong checksum, FE instead of FF, so it does not count and the text runs
  // out without an end.
  EXPECT_EQ(load(":0300100002AB0040\n:00000001FE\n"), -1);
  const auto l_requests = m_scanner->vendorRequests();
  // The hold and one data record, with no write of 0 to 0xE600: a half-loaded image must not be
  // started.
  ASSERT_EQ(l_requests.size(), 2u);
  EXPECT_EQ(l_requests.back().m_value, 0x0010) << "the CPU stays in reset";
  struct stat l_stat;
  EXPECT_NE(stat(m_path.c_str(), &l_stat), 0);
}

// A link waiting at the temporary path has to be replaced by a new file. Opening it for writing
// would empty the file it points to.
TEST_F(FirmwareLoad, TempFileIsNeverWrittenThroughALink) {
  const std::string l_victim = dravik_test::processDir() + "/victim";
  std::ofstream(l_victim) << "keep";
  ASSERT_EQ(symlink(l_victim.c_str(), m_path.c_str()), 0);
  EXPECT_EQ(BDS_Cypress_DownloadFirmware(m_device), 0);
  std::ifstream l_in(l_victim);
  std::stringstream l_content;
  l_content << l_in.rdbuf();
  EXPECT_EQ(l_content.str(), "keep");
  struct stat l_stat;
  // lstat looks at the path itself; stat would follow a link and report the regular file behind
  // it.
  ASSERT_EQ(lstat(m_path.c_str(), &l_stat), 0);
  EXPECT_TRUE(S_ISREG(l_stat.st_mode));
  EXPECT_TRUE(m_scanner->firmwareRunning()) << "our image loaded and started";
}

TEST_F(FirmwareLoad, TemporaryFolderFallsBackToTmpdir) {
  const char* l_keepTmp = getenv("TMP");
  // Copied at once, because the pointer from getenv may become invalid when the environment is
  // changed below.
  const std::string l_tmp = l_keepTmp ? l_keepTmp : "";
  const std::string l_dir = dravik_test::processDir() + "/fallback";
  ASSERT_EQ(mkdir(l_dir.c_str(), 0700), 0);
  unsetenv("TMP");
  unsetenv("TEMP");
  setenv("TMPDIR", l_dir.c_str(), 1);
  // From here on the checks are EXPECT and not ASSERT, so a failure still reaches the lines that
  // put the environment back for later tests.
  EXPECT_EQ(BDS_Cypress_DownloadFirmware(m_device), 0);
  struct stat l_stat;
  EXPECT_EQ(stat((l_dir + "/temp.file").c_str(), &l_stat), 0);
  setenv("TMP", l_tmp.c_str(), 1);
  setenv("TEMP", l_tmp.c_str(), 1);
  setenv("TMPDIR", l_tmp.c_str(), 1);
}

}  // namespace
}  // namespace cablet_test
