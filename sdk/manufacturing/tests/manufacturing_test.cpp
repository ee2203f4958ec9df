// The manufacturing services on an open device of the fake Cablet, with a fake Forgeon beside
// the test program (Halcore loads plug-ins from its own folder).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <future>
#include <string>
#include <unistd.h>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_ImageFile.h"
#include "BDS_Ims.h"
#include "BDS_ManufacturingContainer.h"
#include "fake_forgeon.h"
#include "halcore_test_support.h"
#include "test_env.h"

using halcore_test::feedFrames;

namespace {
// The raw frame is far smaller than the 1600 x 1500 output area, so an assertion on the size shows
// which of the two came back.
const uint16_t g_u_rawWidth = 32;
const uint16_t g_u_rawHeight = 24;
const int g_i_outWidth = 1600;
const int g_i_outHeight = 1500;

// Reaches the control record inside the very copy of the plug-in that Halcore bound. It binds
// first, finds the library beside the executable, and returns null when a step fails.
FakeForgeonControl* forgeon() {
  if (BDS_BindForgeon() != 0) return nullptr;
  char l_self[4096] = {};
  // readlink writes no terminator, so the string below is built from the returned length.
  ssize_t l_length = readlink("/proc/self/exe", l_self, sizeof(l_self) - 1);
  if (l_length <= 0) return nullptr;
  std::string l_path(l_self, static_cast<size_t>(l_length));
  // Keeps everything up to and including the last slash: "/a/b/test" becomes "/a/b/libforgeon.so".
  l_path = l_path.substr(0, l_path.rfind('/') + 1) + "libforgeon.so";
  // RTLD_NOLOAD returns a handle only if the library is already loaded. Loading another copy would
  // give a control record that Halcore's calls never touch.
  void* l_library = dlopen(l_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!l_library) return nullptr;
  auto l_control =
      reinterpret_cast<FakeForgeonControl* (*)()>(dlsym(l_library, "fakeForgeonControl"));
  // Drops only the reference taken just above; the binding's own reference keeps the library
  // mapped, so the function pointer can still be called.
  dlclose(l_library);
  return l_control ? l_control() : nullptr;
}

bool fileExists(const char* i_name) { return access(i_name, F_OK) == 0; }

// Everything one calibration run hands back. m_result starts at -1, which is not a success code,
// so a run that never stored its result cannot pass.
struct Calibration {
  int m_result = -1;
  BDS_Image m_image = {};
  unsigned char m_block[16384] = {};
  // Points into this same object. Read the bytes through m_block, because a copied Calibration
  // would keep the address of the block it was copied from.
  BDS_Buffer m_buffer = {0, m_block};
  int16_t m_regions[3][4] = {};
};

// One rectangle for each area, all different, so a swapped or repeated area shows in the recorded
// values and in the doubled regions.
const uint16_t g_a_rectangles[3][4] = {
    {0, 0, 1600, 1500}, {500, 20, 600, 1400}, {10, 300, 700, 900}};

class Manufacturing : public testing::Test {
 protected:
  // The waits and the fake scanner are set up before the open, which depends on them. The script
  // is reset after the binding, because the record lives in the library and would otherwise carry
  // over the previous test's calls.
  void SetUp() override {
    ASSERT_EQ(chdir(dravik_test::processDir().c_str()), 0);
    halcore_test::useShortWaits();
    // Gives the capture three seconds, time enough for the helper to notice direct mode and stream
    // its frames.
    halcore_test::setSdkWait("DRAVIK_TEST_MANUFACTURING_CAPTURE_MS", "3000");
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP));
    halcore_test::streamSynced() = false;
    ASSERT_NE(forgeon(), nullptr) << "the fake Forgeon beside the test program";
    forgeon()->reset();
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
    ASSERT_EQ(g_i_reservedServices, 1) << "every open binds Forgeon";
  }
  void TearDown() override { BDS_CloseBiometricDevice(0); }

  // Runs the calibration on its own thread and streams frames until it returns.
  static Calibration calibrate(int i_frames) {
    Calibration l_c;
    // The service blocks until a frame arrives, so it runs on a second thread while this one
    // feeds. The lambda writes to l_c by reference, which holds because get() below waits for it
    // before l_c is returned.
    std::future<int> l_done = std::async(std::launch::async, [&] {
      return BDS_CalibrateDeviceForManufacturing(
          0, g_i_outWidth, g_i_outHeight, g_a_rectangles[0], g_a_rectangles[1], g_a_rectangles[2],
          &l_c.m_buffer, &l_c.m_image, l_c.m_regions[0], l_c.m_regions[1], l_c.m_regions[2]);
    });
    // Frames are sent only once the capture is in direct mode. The second condition ends the wait
    // early when the service has already returned, as it does on a refusal.
    dravik_test::eventually([&] {
      return BDS_GetProcessData(0)->m_settings.m_acquisitionMode == AM_DIRECT ||
             l_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    for (int i = 0; i < i_frames; i++) {
      // Stops as soon as the service has its answer, so i_frames is an upper limit and not the
      // number sent.
      if (l_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
      // Each frame is filled with its own value, 0x30, 0x31 and so on, so frames can be told
      // apart.
      if (!feedFrames(g_u_rawWidth, g_u_rawHeight, 1, static_cast<uint8_t>(0x30 + i))) break;
    }
    l_c.m_result = l_done.get();
    return l_c;
  }
};

// Each service must answer before it looks at its arguments or the device. The counters, the
// marker and the two files are checked afterwards to show that nothing was started.
TEST_F(Manufacturing, WithoutForgeonEveryServiceIsUnavailableAndTouchesNothing) {
  g_i_reservedServices = 0;  // as after an open that could not bind Forgeon
  unsigned char l_pixels[4] = {};
  BDS_Image l_image = {};
  l_image.m_width = 2;
  l_image.m_height = 2;
  l_image.m_imageData = l_pixels;
  unsigned char l_block[16384];
  BDS_Buffer l_buffer = {0, l_block};
  BDS_Buffer l_result = {0, nullptr};
  int16_t l_regions[3][4];
  BDS_Image l_captured = {};
  struct {
    const char* m_name;
    std::function<int()> m_call;
  } const l_cases[] = {
      {"AnalyseImage", [&] { return BDS_AnalyseImage(0, &l_image, 0, &l_result); }},
      {"AnalyseRawImage",
       [&] { return BDS_AnalyseRawImage(1, &l_image, 1600, 1500, 0, &l_result); }},
      {"ComputeDeviceCalibrationParameters",
       [&] { return BDS_ComputeDeviceCalibrationParameters(&l_image, 1600, 1500, &l_buffer); }},
      {"CalibrateDeviceForManufacturing",
       [&] {
         return BDS_CalibrateDeviceForManufacturing(
             0, 1600, 1500, g_a_rectangles[0], g_a_rectangles[1], g_a_rectangles[2], &l_buffer,
             &l_captured, l_regions[0], l_regions[1], l_regions[2]);
       }},
      {"CalibrateDeviceForManufacturing bad handle",
       [&] {
         // A bad handle and null pointers still give the unavailable code, which shows that the
         // service check comes before the handle check.
         return BDS_CalibrateDeviceForManufacturing(-1, 1600, 1500, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"LearnBlackImage", [&] { return BDS_LearnBlackImage(0, &l_buffer, &l_image); }},
      {"LearnBlackImage bad handle", [&] { return BDS_LearnBlackImage(9, nullptr, nullptr); }},
  };
  for (const auto& l_case : l_cases)
    EXPECT_EQ(l_case.m_call(), ERROR_UNAVAILABLE_SERVICE) << l_case.m_name;
  for (int l_slot = 0; l_slot < 5; l_slot++) EXPECT_EQ(forgeon()->m_calls[l_slot], 0) << l_slot;
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, BDS_MANUFACTURED);
  EXPECT_FALSE(fileExists("Calibration.slp"));
  EXPECT_FALSE(fileExists("Black.slp"));
}

// Only device 0 is open, so the list covers a negative handle, a closed neighbour and values far
// out of range. The null arguments show that the handle is refused before they are used.
TEST_F(Manufacturing, DeviceServicesRefuseHandlesOutsideOpenDevices) {
  BDS_Buffer l_buffer = {0, nullptr};
  BDS_Image l_image = {};
  for (int l_handle : {-1, 1, 8, 1 << 20}) {
    EXPECT_EQ(BDS_CalibrateDeviceForManufacturing(l_handle, 1600, 1500, nullptr, nullptr, nullptr,
                                                  &l_buffer, &l_image, nullptr, nullptr, nullptr),
              RC_INVALID_DEVICE_HANDLE)
        << l_handle;
    EXPECT_EQ(BDS_LearnBlackImage(l_handle, &l_buffer, &l_image), RC_INVALID_DEVICE_HANDLE)
        << l_handle;
  }
  // A pending asynchronous error is reported before anything is done.
  BDS_GetDeviceSession(0)->m_pendingError = IE_MEMORY_ERROR_20;
  // The handle check passes here, and the pending error then becomes the service's own return
  // value.
  EXPECT_EQ(BDS_LearnBlackImage(0, &l_buffer, &l_image), IE_MEMORY_ERROR_20);
  // The marker is unchanged, so the error was taken before the device was marked for raw frames.
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, BDS_MANUFACTURED);
  EXPECT_EQ(forgeon()->m_calls[IMS_SLOT_COMPUTE_DEVICE_UNIFORMITY], 0);
}

// Follows one frame through the whole service: capture, file, calibration block, then one region
// call for each area. Both sides are checked, what the fake was given and what the caller got
// back.
TEST_F(Manufacturing, CalibrationCapturesTheRawTargetKeepsItAndLocatesTheThreeAreas) {
  Calibration l_c = calibrate(5);
  ASSERT_EQ(l_c.m_result, RC_OK);
  FakeForgeonControl& l_f = *forgeon();
  // The raw frame, not the output area: the marker keeps the frames from being normalised.
  EXPECT_EQ(l_c.m_image.m_width, g_u_rawWidth);
  EXPECT_EQ(l_c.m_image.m_height, g_u_rawHeight);
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, BDS_NOT_MANUFACTURED);
  EXPECT_EQ(l_f.m_imageWidth, g_u_rawWidth);
  EXPECT_EQ(l_f.m_outWidth, g_i_outWidth);
  EXPECT_EQ(l_f.m_outHeight, g_i_outHeight);
  EXPECT_EQ(l_c.m_buffer.m_size, 13500);
  EXPECT_EQ(l_c.m_block[0], FAKE_FORGEON_BLOCK_MARK);
  // Each area's rectangle went with the block and the raw size, in order, to its own region.
  EXPECT_EQ(l_f.m_blockFirstByte, FAKE_FORGEON_BLOCK_MARK);
  // Three region calls of four values each; a repeated or skipped area would change the count.
  ASSERT_EQ(l_f.m_rectangles.size(), 12u);
  for (int l_area = 0; l_area < 3; l_area++)
    for (int l_i = 0; l_i < 4; l_i++) {
      // Area 1 starts at index 4, so its first recorded value is 500, and the fake's doubling
      // makes the first value of its region 1000.
      EXPECT_EQ(l_f.m_rectangles[4 * l_area + l_i], g_a_rectangles[l_area][l_i]);
      EXPECT_EQ(l_c.m_regions[l_area][l_i], 2 * g_a_rectangles[l_area][l_i]);
    }
  // Width and height are stored as pairs, hence the step of two; each call must have been given
  // the raw size, not the output size.
  for (size_t l_i = 0; l_i < l_f.m_rawSizes.size(); l_i += 2) {
    EXPECT_EQ(l_f.m_rawSizes[l_i], g_u_rawWidth);
    EXPECT_EQ(l_f.m_rawSizes[l_i + 1], g_u_rawHeight);
  }
  // "Calibration.slp" in the working directory holds the image handed back.
  BDS_Image l_file = {};
  ASSERT_EQ(BDS_ReadFileImage("Calibration.slp", &l_file), RC_OK);
  EXPECT_EQ(l_file.m_width, l_c.m_image.m_width);
  EXPECT_EQ(l_file.m_height, l_c.m_image.m_height);
  EXPECT_EQ(
      memcmp(l_file.m_imageData, l_c.m_image.m_imageData, size_t(g_u_rawWidth) * g_u_rawHeight), 0);
  // The image read back and the captured one are separate allocations, and the test has to free
  // both.
  BDS_FreeMemoryOfImage(&l_file);
  BDS_FreeMemoryOfImage(&l_c.m_image);
  // The marker lasts until the device is opened again.
  EXPECT_EQ(BDS_SetParametersForLiveMode(0, 1), RC_DEVICE_NOT_MANUFACTURED);
  BDS_CloseBiometricDevice(0);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, BDS_MANUFACTURED);
}

// Drives the service through each point where it can stop. In the "second area" row the first
// region call succeeds and the second returns -3, so the service returns -3 after two calls and
// never asks for the third.
TEST_F(Manufacturing, CalibrationStopsAtTheFirstFailingForgeonStep) {
  struct {
    const char* m_name;
    int m_calibration;
    int m_roi;
    int m_roiFailsAt;
    int m_result;
    int m_roiCalls;
  } const l_cases[] = {
      {"slightly high is usable", 16002, 0, 0, RC_OK, 3},
      {"much too high is usable", -16007, 0, 0, RC_OK, 3},
      {"target not found", -16003, 0, 0, -16003, 0},
      {"outside the raw image", -16006, 0, 0, -16006, 0},
      {"first area", 0, -16001, 1, -16001, 1},
      {"second area", 0, -3, 2, -3, 2},
      {"third area", 16002, -16005, 3, -16005, 3},
  };
  for (const auto& l_case : l_cases) {
    // The counters add up across runs, and m_roiFailsAtCall is compared with them, so each case
    // must start from zero.
    forgeon()->reset();
    forgeon()->m_calibrationResult = l_case.m_calibration;
    forgeon()->m_roiResult = l_case.m_roi;
    forgeon()->m_roiFailsAtCall = l_case.m_roiFailsAt;
    Calibration l_c = calibrate(5);
    EXPECT_EQ(l_c.m_result, l_case.m_result) << l_case.m_name;
    EXPECT_EQ(forgeon()->m_calls[IMS_SLOT_GET_ROI], l_case.m_roiCalls) << l_case.m_name;
    // The capture comes before the calibration, so an image is handed over even when Forgeon
    // fails, and it must be freed in each case.
    EXPECT_NE(l_c.m_image.m_imageData, nullptr) << l_case.m_name << ": the image is the caller's";
    BDS_FreeMemoryOfImage(&l_c.m_image);
  }
}

TEST_F(Manufacturing, CalibrationWithoutAFrameEndsOnTimeoutWithTheMarkerSet) {
  // Shortens the wait that SetUp made long, as no frame will come; the next SetUp puts the long
  // one back.
  halcore_test::setSdkWait("DRAVIK_TEST_MANUFACTURING_CAPTURE_MS", "100");
  Calibration l_c = calibrate(0);
  EXPECT_EQ(l_c.m_result, RC_END_ON_TIMEOUT);
  // The marker is set before the capture starts, so a timeout leaves the device marked.
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, BDS_NOT_MANUFACTURED);
  EXPECT_EQ(forgeon()->m_calls[IMS_SLOT_COMPUTE_DEVICE_CALIBRATION], 0);
  EXPECT_FALSE(fileExists("Calibration.slp"));
}

// Follows the black image to its two destinations, the file and the device's block. The block must
// be changed where it lies, because later work on the device reads it there.
TEST_F(Manufacturing, BlackImageIsKeptAndAppendedToTheDeviceBlockInPlace) {
  unsigned char l_pixels[g_u_rawWidth * g_u_rawHeight];
  memset(l_pixels, 7, sizeof(l_pixels));
  BDS_Image l_black = {};
  l_black.m_magic = BDS_IMAGE_MAGIC;
  l_black.m_version = BDS_IMAGE_VERSION;
  l_black.m_width = g_u_rawWidth;
  l_black.m_height = g_u_rawHeight;
  l_black.m_imageData = l_pixels;
  BDS_Buffer l_out = {0, nullptr};
  ASSERT_EQ(BDS_LearnBlackImage(0, &l_out, &l_black), RC_OK);
  const BDS_Buffer& l_device = BDS_GetProcessData(0)->m_setup.m_calibrationParameters;
  // The address the slot received is compared, not the content, so a copy with equal bytes would
  // fail.
  EXPECT_EQ(forgeon()->m_uniformityBlock, l_device.m_data);
  EXPECT_EQ(l_out.m_size, 13500);
  // The output shares the device's memory, so the caller must not free it.
  EXPECT_EQ(l_out.m_data, l_device.m_data) << "the device's block itself, not a copy";
  EXPECT_EQ(l_out.m_data[0], 0x5C) << "the block read from container 5 at open";
  // The fake marks byte 1 only; together with the unchanged byte 0 this shows that the block was
  // added to and not rebuilt.
  EXPECT_EQ(l_out.m_data[1], FAKE_FORGEON_BLACK_MARK);
  BDS_Image l_file = {};
  ASSERT_EQ(BDS_ReadFileImage("Black.slp", &l_file), RC_OK);
  EXPECT_EQ(l_file.m_width, g_u_rawWidth);
  EXPECT_EQ(memcmp(l_file.m_imageData, l_pixels, sizeof(l_pixels)), 0);
  BDS_FreeMemoryOfImage(&l_file);
  // The device no longer counts as manufactured until it is opened again.
  EXPECT_EQ(BDS_SetParametersForLiveMode(0, 1), RC_DEVICE_NOT_MANUFACTURED);
}

TEST_F(Manufacturing, BlackImageFailuresAreReturnedAndLeaveTheOutputAlone) {
  unsigned char l_pixels[4] = {};
  BDS_Image l_black = {};
  l_black.m_width = 2;
  l_black.m_height = 2;
  l_black.m_imageData = l_pixels;
  // Size -5 is a value that no success would give, so a write to the output on failure would show.
  BDS_Buffer l_out = {-5, nullptr};
  forgeon()->m_uniformityResult = -16001;
  EXPECT_EQ(BDS_LearnBlackImage(0, &l_out, &l_black), -16001);
  EXPECT_EQ(l_out.m_size, -5);
  EXPECT_EQ(l_out.m_data, nullptr);
  // No image: the file cannot be written and Forgeon is not asked.
  forgeon()->reset();
  // Only the failure is asserted, not its code, since what matters here is that Forgeon's counter
  // stays at zero.
  EXPECT_NE(BDS_LearnBlackImage(0, &l_out, nullptr), RC_OK);
  EXPECT_EQ(forgeon()->m_calls[IMS_SLOT_COMPUTE_DEVICE_UNIFORMITY], 0);
  EXPECT_EQ(l_out.m_data, nullptr);
}

// The gate is a list of codes, not a test of the sign: -16007 goes on to the analysis, while 1
// stops and is returned as it is. In the fourth row the calibration is good, so the analysis runs
// and its own -2 comes back.
TEST_F(Manufacturing, RawAnalysisGoesOnOnlyAfterAUsableCalibration) {
  unsigned char l_pixels[6] = {};
  BDS_Image l_raw = {};
  l_raw.m_width = 3;
  l_raw.m_height = 2;
  l_raw.m_imageData = l_pixels;
  struct {
    int m_calibration;
    int m_analysis;
    int m_result;
    bool m_analysed;
  } const l_cases[] = {
      {0, 0, 0, true},
      {16002, 0, 0, true},
      {-16007, 0, 0, true},
      {0, -2, -2, true},
      {-16003, 0, -16003, false},
      {-16001, 0, -16001, false},
      {-16006, 0, -16006, false},
      {1, 0, 1, false},
  };
  for (const auto& l_case : l_cases) {
    // Clears the previous case's count, so one analysis reads as 1 and a skipped one as 0.
    forgeon()->reset();
    forgeon()->m_calibrationResult = l_case.m_calibration;
    forgeon()->m_analysisResult = l_case.m_analysis;
    BDS_Buffer l_result = {0, nullptr};
    EXPECT_EQ(BDS_AnalyseRawImage(4, &l_raw, 1600, 1500, 77, &l_result), l_case.m_result)
        << l_case.m_calibration;
    EXPECT_EQ(forgeon()->m_calls[IMS_SLOT_ANALYSE_IMAGE], l_case.m_analysed ? 1 : 0);
    // Without an analysis there is no recorded type or value and no result block to look at.
    if (!l_case.m_analysed) continue;
    EXPECT_EQ(forgeon()->m_analysisType, 4);
    EXPECT_EQ(forgeon()->m_value, 77);
    EXPECT_EQ(forgeon()->m_outWidth, 1600);
    // The mark is written by the calibration slot and seen by the analysis slot, so the block did
    // travel from one to the other.
    EXPECT_EQ(forgeon()->m_blockFirstByte, FAKE_FORGEON_BLOCK_MARK) << "the block just computed";
    EXPECT_EQ(l_result.m_size, 360);
    ASSERT_NE(l_result.m_data, nullptr);
    // The fake puts the analysis type in byte 0 of its result, so 4 shows that the result belongs
    // to this call.
    EXPECT_EQ(l_result.m_data[0], 4);
  }
}

// Usable or not, the code goes straight to the caller; unlike the raw analysis, this service does
// not sort the codes.
TEST_F(Manufacturing, DeviceCalibrationPassesForgeonsResultUnchanged) {
  unsigned char l_pixels[6] = {};
  BDS_Image l_raw = {};
  l_raw.m_width = 3;
  l_raw.m_height = 2;
  l_raw.m_imageData = l_pixels;
  // Exactly the 13500 bytes that the fake clears; a smaller array would be overrun.
  unsigned char l_block[13500];
  for (int l_code : {0, 16002, -16007, -16003}) {
    forgeon()->m_calibrationResult = l_code;
    // The size starts at 0 for each code, so 13500 must come from this call, even for -16003.
    BDS_Buffer l_buffer = {0, l_block};
    EXPECT_EQ(BDS_ComputeDeviceCalibrationParameters(&l_raw, 1234, 987, &l_buffer), l_code);
    EXPECT_EQ(forgeon()->m_outWidth, 1234);
    EXPECT_EQ(forgeon()->m_outHeight, 987);
    EXPECT_EQ(forgeon()->m_imageWidth, 3u);
    EXPECT_EQ(l_buffer.m_size, 13500);
  }
}
}  // namespace

namespace {
// Callers reach the services by position, and the table's void pointers carry no signature, so two
// swapped entries would still compile. Comparing the addresses pins each service to its index.
TEST(ManufacturingSlots, HalcoresTableHoldsTheFiveServices) {
  int l_type = -1, l_version = -1, l_count = 0;
  void** l_table = nullptr;
  ASSERT_EQ(getInterface(&l_type, &l_version, &l_table, &l_count), 0);
  ASSERT_NE(l_table, nullptr);
  EXPECT_EQ(l_table[24], reinterpret_cast<void*>(&BDS_AnalyseImage));
  EXPECT_EQ(l_table[35], reinterpret_cast<void*>(&BDS_CalibrateDeviceForManufacturing));
  EXPECT_EQ(l_table[42], reinterpret_cast<void*>(&BDS_AnalyseRawImage));
  EXPECT_EQ(l_table[43], reinterpret_cast<void*>(&BDS_ComputeDeviceCalibrationParameters));
  EXPECT_EQ(l_table[44], reinterpret_cast<void*>(&BDS_LearnBlackImage));
}
}  // namespace
