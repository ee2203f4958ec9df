// Acquisition-parameter setters on an open device of the fake Cablet: the common checks in
// their order, each argument's range, what is stored, and the area change of the process
// parameters.
#include <gtest/gtest.h>

#include <functional>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_OpenClose.h"
#include "BDS_SDKParameters.h"
#include "halcore_test_support.h"

namespace {
// The stored values a setter may change, compared as a whole.
struct Stored {
  // The order is that of stored(), and the case table refers to these positions by index: 0 is the
  // live mode, 8 the acquisition area.
  int m_values[9];
  bool operator==(const Stored& i_other) const {
    // Comparing bytes is enough because the structure holds nothing but one int array, which has
    // no padding.
    return memcmp(m_values, i_other.m_values, sizeof(m_values)) == 0;
  }
};

// Returns a copy, so a snapshot taken before a call does not change with the device's settings.
Stored stored() {
  const BDS_ProcessData& l_data = *BDS_GetProcessData(0);
  return Stored{{l_data.m_settings.m_liveSamplingMode, l_data.m_settings.m_directSamplingMode,
                 l_data.m_settings.m_detectionMode, l_data.m_settings.m_numberOfFingers,
                 l_data.m_settings.m_acquisitionDirection, l_data.m_settings.m_slippage,
                 l_data.m_settings.m_backgroundCancellation, l_data.m_settings.m_flareCancellation,
                 l_data.m_settings.m_acquisitionAreaType}};
}

// In the order of stored(): live mode 4, direct mode 1, detection mode 0 with 1 finger, direction
// 2 with slippage 0, both cancellations off (1), area 1.
const Stored g_s_defaults = {{4, 1, 0, 1, 2, 0, 1, 1, 1}};

// Each test opens the device itself, because the sensor it needs differs; the closing is shared.
class Parameters : public testing::Test {
 protected:
  // The fakes are reset before the open, so the device is opened on the chosen scanner and not on
  // what an earlier test left. A failed ASSERT here leaves only this helper; the test body goes
  // on.
  void open(uint8_t i_sensor) {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(i_sensor));
    halcore_test::oriscaControl()->reset();
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  }
  // Runs after tests that have already closed the device as well, so the result is not checked.
  void TearDown() override { BDS_CloseBiometricDevice(0); }
};

using Setter = std::function<int(int)>;
// Arguments follow the member order that the aggregate initialisation relies on: background,
// flare, area.
BDS_ProcessParameters process(int i_background, int i_flare, int i_area) {
  return BDS_ProcessParameters{i_background, i_flare, i_area};
}

// Runs the cases in sequence on one open device, so values stored by an accepted case remain for
// the later ones. Rows sit on both sides of a limit where possible, such as live modes 16 and 17.
TEST_F(Parameters, EachSetterChecksItsArgumentsAndStoresOnlyValidOnes) {
  open(SI_SLAP);
  // Guards the table: its rows assume that the area starts at 1.
  ASSERT_EQ(stored(), g_s_defaults);
  // A row lists at most two changed positions, each with its new value. Both are -1 for a refused
  // call, which then must leave all nine values alone.
  struct {
    const char* m_name;
    Setter m_call;
    int m_result;
    int m_field;  // index into Stored changed on success (-1: nothing)
    int m_value;
    int m_secondField;
    int m_secondValue;
  } const l_cases[] = {
      {"live 0", [](int h) { return BDS_SetParametersForLiveMode(h, 0); }, RC_INVALID_SAMPLING_MODE,
       -1, 0, -1, 0},
      {"live 17", [](int h) { return BDS_SetParametersForLiveMode(h, 17); },
       RC_INVALID_SAMPLING_MODE, -1, 0, -1, 0},
      {"live 16", [](int h) { return BDS_SetParametersForLiveMode(h, 16); }, RC_OK, 0, 16, -1, 0},
      {"live 1", [](int h) { return BDS_SetParametersForLiveMode(h, 1); }, RC_OK, 0, 1, -1, 0},
      {"direct -1", [](int h) { return BDS_SetParametersForDirectMode(h, -1); },
       RC_INVALID_SAMPLING_MODE, -1, 0, -1, 0},
      {"direct 3", [](int h) { return BDS_SetParametersForDirectMode(h, 3); }, RC_OK, 1, 3, -1, 0},
      {"detection 8/2", [](int h) { return BDS_SetParametersForDetectionMode(h, 8, 2); },
       RC_INVALID_DETECTION_MODE, -1, 0, -1, 0},
      {"detection -1/2", [](int h) { return BDS_SetParametersForDetectionMode(h, -1, 2); },
       RC_INVALID_DETECTION_MODE, -1, 0, -1, 0},
      // The mode is checked first; a bad finger count stores neither.
      {"detection 8/5", [](int h) { return BDS_SetParametersForDetectionMode(h, 8, 5); },
       RC_INVALID_DETECTION_MODE, -1, 0, -1, 0},
      {"detection 7/5", [](int h) { return BDS_SetParametersForDetectionMode(h, 7, 5); },
       RC_INVALID_FINGER_NUMBER, -1, 0, -1, 0},
      {"detection 7/0", [](int h) { return BDS_SetParametersForDetectionMode(h, 7, 0); },
       RC_INVALID_FINGER_NUMBER, -1, 0, -1, 0},
      {"detection 7/4", [](int h) { return BDS_SetParametersForDetectionMode(h, 7, 4); }, RC_OK, 2,
       7, 3, 4},
      {"detection 0/1", [](int h) { return BDS_SetParametersForDetectionMode(h, 0, 1); }, RC_OK, 2,
       0, 3, 1},
      {"rolled 3/0", [](int h) { return BDS_SetParametersForRolledFingerMode(h, 3, 0); },
       RC_INVALID_DIRECTION, -1, 0, -1, 0},
      {"rolled 1/101", [](int h) { return BDS_SetParametersForRolledFingerMode(h, 1, 101); },
       RC_INVALID_SLIPPAGE, -1, 0, -1, 0},
      {"rolled 1/-1", [](int h) { return BDS_SetParametersForRolledFingerMode(h, 1, -1); },
       RC_INVALID_SLIPPAGE, -1, 0, -1, 0},
      {"rolled 1/100", [](int h) { return BDS_SetParametersForRolledFingerMode(h, 1, 100); }, RC_OK,
       4, 1, 5, 100},
      {"signature", [](int h) { return BDS_SetParametersForSignatureMode(h); }, RC_OK, -1, 0, -1,
       0},
      {"process 0,1,1",
       [](int h) {
         // A local is enough, since the setter copies the values out before it returns.
         BDS_ProcessParameters p = process(0, 1, 1);
         return BDS_SetProcessParameters(h, &p);
       },
       RC_INVALID_PROCESS_STATE, -1, 0, -1, 0},
      {"process 1,3,1",
       [](int h) {
         BDS_ProcessParameters p = process(1, 3, 1);
         return BDS_SetProcessParameters(h, &p);
       },
       RC_INVALID_PROCESS_STATE, -1, 0, -1, 0},
      {"process 2,2,4",
       [](int h) {
         // Both cancellations are valid here and differ from the stored ones, so the row also
         // shows that a bad area keeps them from being stored.
         BDS_ProcessParameters p = process(2, 2, 4);
         return BDS_SetProcessParameters(h, &p);
       },
       RC_INVALID_ACQUISITION_AREA, -1, 0, -1, 0},
      {"process 2,2,0",
       [](int h) {
         BDS_ProcessParameters p = process(2, 2, 0);
         return BDS_SetProcessParameters(h, &p);
       },
       RC_INVALID_ACQUISITION_AREA, -1, 0, -1, 0},
      {"process null", [](int h) { return BDS_SetProcessParameters(h, nullptr); },
       RC_INVALID_PROCESS_STATE, -1, 0, -1, 0},
      {"process 2,1,1",
       [](int h) {
         // Keeps area 1, so only the settings change. The second position holds flare at 1, the
         // value it already has.
         BDS_ProcessParameters p = process(2, 1, 1);
         return BDS_SetProcessParameters(h, &p);
       },
       RC_OK, 6, 2, 7, 1},
  };
  // The expectation starts from the current values, not from the defaults. For "detection 7/4"
  // positions 2 and 3 become 7 and 4 and the other seven must stay.
  for (const auto& l_case : l_cases) {
    Stored l_expected = stored();
    if (l_case.m_field >= 0) l_expected.m_values[l_case.m_field] = l_case.m_value;
    if (l_case.m_secondField >= 0) l_expected.m_values[l_case.m_secondField] = l_case.m_secondValue;
    EXPECT_EQ(l_case.m_call(0), l_case.m_result) << l_case.m_name;
    // Compares all nine values, so a setter that writes into a neighbour's field fails too.
    EXPECT_EQ(stored(), l_expected) << l_case.m_name;
  }
}

// Every setter, with arguments it would accept, for the device checks.
const std::pair<const char*, Setter> g_s_allSetters[] = {
    {"live", [](int h) { return BDS_SetParametersForLiveMode(h, 2); }},
    {"direct", [](int h) { return BDS_SetParametersForDirectMode(h, 2); }},
    {"detection", [](int h) { return BDS_SetParametersForDetectionMode(h, 1, 4); }},
    {"rolled", [](int h) { return BDS_SetParametersForRolledFingerMode(h, 0, 5); }},
    {"signature", [](int h) { return BDS_SetParametersForSignatureMode(h); }},
    {"process",
     [](int h) {
       // Area 1 is the one in force after an open, so this call needs neither a device mode change
       // nor Orisca.
       BDS_ProcessParameters p = process(2, 2, 1);
       return BDS_SetProcessParameters(h, &p);
     }},
};

// Gives every setter valid arguments, so that whatever is refused comes from the device checks.
// Each setter goes through bad handles, then an error that is cleared by being reported, then one
// that persists.
TEST_F(Parameters, DeviceChecksComeFirstAndInOrder) {
  open(SI_SLAP);
  for (const auto& l_setter : g_s_allSetters) {
    const char* l_name = l_setter.first;
    // Below the range, just past the enumerated devices, and past the largest possible count: all
    // three must give the same code.
    EXPECT_EQ(l_setter.second(-1), RC_INVALID_DEVICE_HANDLE) << l_name;
    EXPECT_EQ(l_setter.second(1), RC_INVALID_DEVICE_HANDLE) << l_name;  // one device enumerated
    EXPECT_EQ(l_setter.second(BDS_MAX_DEVICES), RC_INVALID_DEVICE_HANDLE) << l_name;
    // A pending error is reported once, then the setter goes on.
    BDS_GetDeviceSession(0)->m_pendingError = IE_MEMORY_ERROR_20;
    // The first call returns the error and consumes it, which is why the identical second call
    // succeeds.
    EXPECT_EQ(l_setter.second(0), IE_MEMORY_ERROR_20) << l_name;
    EXPECT_EQ(l_setter.second(0), RC_OK) << l_name;
    // A USB read time-out stays.
    BDS_GetDeviceSession(0)->m_pendingError = IE_USB_READ_TIMEOUT;
    // Asked twice to show that reporting this error does not consume it.
    EXPECT_EQ(l_setter.second(0), IE_USB_READ_TIMEOUT) << l_name;
    EXPECT_EQ(l_setter.second(0), IE_USB_READ_TIMEOUT) << l_name;
    // Has to be cleared by hand, as no setter does it.
    BDS_GetDeviceSession(0)->m_pendingError = 0;
  }
  // The default is 4, so 2 proves that the live setter really stored its value once the pending
  // error was gone.
  EXPECT_EQ(stored().m_values[0], 2);
  // The handle is still in range after this, so the refusals below come from the device state
  // alone.
  BDS_CloseBiometricDevice(0);
  for (const auto& l_setter : g_s_allSetters)
    EXPECT_EQ(l_setter.second(0), RC_INVALID_DEVICE_HANDLE) << l_setter.first << " closed";
}

// The open itself succeeds for such a scanner; it is the last of the common checks that turns the
// setters away.
TEST_F(Parameters, ScannerNotManufacturedRefusesEverySetter) {
  open(0);  // a blank container
  // Confirms the precondition, so that a change in the fake scanner cannot make the test pass for
  // another reason.
  ASSERT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, BDS_NOT_MANUFACTURED);
  for (const auto& l_setter : g_s_allSetters)
    EXPECT_EQ(l_setter.second(0), RC_DEVICE_NOT_MANUFACTURED) << l_setter.first;
  // The arguments used differ from the defaults in several places, so a value stored despite the
  // refusal would show.
  EXPECT_EQ(stored(), g_s_defaults);
}

// Settings belong to one opening of the device: 9, 3 and 2 are stored, and after a close and a new
// open the defaults are back.
TEST_F(Parameters, OpenResetsTheDefaults) {
  open(SI_SLAP);
  ASSERT_EQ(BDS_SetParametersForLiveMode(0, 9), RC_OK);
  ASSERT_EQ(BDS_SetParametersForDetectionMode(0, 3, 2), RC_OK);
  BDS_CloseBiometricDevice(0);
  open(SI_SLAP);
  EXPECT_EQ(stored(), g_s_defaults);
}

// Follows an area change from 1 to 2 down to the device and to Orisca, then repeats area 2 to show
// that neither is touched again.
TEST_F(Parameters, AreaChangeSelectsTheDeviceModeAndReopensOrisca) {
  open(SI_SLAP);
  FakeOriscaControl* l_orisca = halcore_test::oriscaControl();
  // Taken after the open, which has already opened an Orisca mode, so the test counts differences
  // and not totals.
  const int l_opens = l_orisca->m_openMode;
  const int l_closes = l_orisca->m_closeMode;
  // Drops the calls recorded during the open, leaving the area change as the only source of what
  // is compared below.
  fake_cablet::clearCalls();
  BDS_ProcessParameters l_parameters = process(2, 1, 2);
  EXPECT_EQ(BDS_SetProcessParameters(0, &l_parameters), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_deviceMode, 2);
  // One close and one open: the old mode is given up before the new area's mode is made.
  EXPECT_EQ(l_orisca->m_closeMode, l_closes + 1);
  EXPECT_EQ(l_orisca->m_openMode, l_opens + 1);
  // Comparing the whole list also proves that the area change made no second device call.
  EXPECT_EQ(fake_cablet::calls(), std::vector<std::string>{"ilv 32 01 02"});
  // The same area again changes the cancellations only.
  fake_cablet::clearCalls();
  // Swaps the two cancellations and keeps area 2, so the setter returns before the device mode
  // step.
  l_parameters = process(1, 2, 2);
  EXPECT_EQ(BDS_SetProcessParameters(0, &l_parameters), RC_OK);
  EXPECT_EQ(l_orisca->m_openMode, l_opens + 1);
  EXPECT_TRUE(fake_cablet::calls().empty());
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_flareCancellation, 2);
}

// Orisca's own code must come through BDS_ReopenOriscaMode and the public setter unchanged, and
// the open record must no longer claim a mode.
TEST_F(Parameters, OriscaModeThatCannotBeReopenedIsReported) {
  open(SI_SLAP);
  FakeOriscaControl* l_orisca = halcore_test::oriscaControl();
  // Set after the open, so that the device gets its first mode normally and only the reopening
  // fails.
  l_orisca->m_openModeResult = -16005;
  BDS_ProcessParameters l_parameters = process(1, 1, 3);
  EXPECT_EQ(BDS_SetProcessParameters(0, &l_parameters), -16005);
  // The bit is cleared once the old mode is closed and comes back only when the new open returns
  // 0.
  EXPECT_FALSE(BDS_GetOpenRecord(0)->m_steps & BDS_STEP_ORISCA_MODE);
  // The close does not close a mode that is not open.
  const int l_closes = l_orisca->m_closeMode;
  l_orisca->m_openModeResult = 0;
  BDS_CloseBiometricDevice(0);
  // An unchanged count shows that the device close goes by the step bit, which the failed
  // reopening left clear.
  EXPECT_EQ(l_orisca->m_closeMode, l_closes);
}

// The tool sensor is opened without an Orisca mode. An area change still has to reach the device,
// but must not open a mode that the device never had.
TEST_F(Parameters, DeviceWithoutOriscaModeChangesAreaWithoutOrisca) {
  open(SI_SLAP_TOOL);
  FakeOriscaControl* l_orisca = halcore_test::oriscaControl();
  const int l_opens = l_orisca->m_openMode;
  BDS_ProcessParameters l_parameters = process(1, 1, 2);
  EXPECT_EQ(BDS_SetProcessParameters(0, &l_parameters), RC_OK);
  // The device mode is set before Orisca is considered, so it changes here as well.
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_deviceMode, 2);
  EXPECT_EQ(l_orisca->m_openMode, l_opens);
}

// Goes through the four on and off combinations of the two cancellations, then repeats the call on
// a device marked as not manufactured.
TEST_F(Parameters, OptionalProcessesMarkTheImage) {
  open(SI_SLAP);
  struct {
    int m_background, m_flare;
    uint32_t m_flags;
  } const l_cases[] = {{1, 1, 0},
                       {2, 1, BDS_PF_BACKGROUND_CANCELLATION},
                       {1, 2, BDS_PF_FLARE_CANCELLATION},
                       {2, 2, BDS_PF_BACKGROUND_CANCELLATION | BDS_PF_FLARE_CANCELLATION}};
  for (const auto& l_case : l_cases) {
    // The area stays 1 throughout, so no case reopens the Orisca mode.
    BDS_ProcessParameters l_parameters = process(l_case.m_background, l_case.m_flare, 1);
    ASSERT_EQ(BDS_SetProcessParameters(0, &l_parameters), RC_OK);
    BDS_Image l_image = {};
    // A bit already present must survive; an assignment in place of the OR would lose it.
    l_image.m_processingFlags = BDS_PF_DIRECT;
    EXPECT_EQ(BDS_OptionalProcesses(0, BDS_GetProcessData(0), &l_image), 0);
    EXPECT_EQ(l_image.m_processingFlags, BDS_PF_DIRECT | l_case.m_flags);
  }
  // Not manufactured: nothing at all.
  BDS_GetProcessData(0)->m_setup.m_manufacturingMarker = BDS_NOT_MANUFACTURED;
  // Both cancellations are still on from the last case, so zero flags can only come from the
  // manufactured check.
  BDS_Image l_image = {};
  EXPECT_EQ(BDS_OptionalProcesses(0, BDS_GetProcessData(0), &l_image), 0);
  EXPECT_EQ(l_image.m_processingFlags, 0u);
  // Put back before TearDown closes the device.
  BDS_GetProcessData(0)->m_setup.m_manufacturingMarker = BDS_MANUFACTURED;
}
}  // namespace
