// Mirrex is opened the way a plug-in is (dlopen, RTLD_LOCAL) and driven through its table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BDS_Device.h"
#include "BDS_Interface.h"

// Loads the library at run time and checks it from outside, through getInterface and the table it
// returns. Each test owns its own handle, asks for the table, then casts slots to the function
// types declared below. Printed text is captured around the calls, since it is the visible trace
// that the right function ran.
struct BDS_DeviceSession;  // Cablet's session record, opaque here

namespace {

// Owns the dlopen handle for the length of a test. Table addresses taken from the library must not
// be used after this object is gone, because dlclose may unmap them.
struct Mirrex {
  void* m_lib = dlopen(MIRREX_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Mirrex() {
    if (m_lib) dlclose(m_lib);
  }
  // Check m_lib before calling: on Linux, dlsym with a null handle searches the global scope
  // instead of failing.
  BDS_GetInterfaceFunction getInterface() const {
    return reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(m_lib, "getInterface"));
  }
};

using Enumerate = int (*)(int*, BDS_BiometricDeviceDescriptor*);
using Open = int (*)(int, int, BDS_DeviceSession*);
using Close = int (*)(int);
using Exchange = int (*)(int, const unsigned char*, unsigned char*);

TEST(Mirrex, TableOfTypeComWithSixSlotsAndSameTableTwice) {
  Mirrex l_m;
  ASSERT_NE(l_m.m_lib, nullptr) << dlerror();
  ASSERT_NE(l_m.getInterface(), nullptr);
  void** l_first = nullptr;
  for (int l_i = 0; l_i < 2; ++l_i) {
    // Starting at -1 shows that the call itself wrote the type, version and count.
    int l_type = -1, l_version = -1, l_count = -1;
    void** l_table = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(l_m.getInterface()(&l_type, &l_version, &l_table, &l_count), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Virtual Communication Dll version 2\n");
    EXPECT_EQ(l_type, DLL_TYPE_COM);
    EXPECT_EQ(l_version, 2);
    EXPECT_EQ(l_count, 6);
    if (l_i == 0) l_first = l_table;
    EXPECT_EQ(l_table, l_first);
  }
  // Every slot is the export of the same name.
  const char* l_names[] = {
      "BDS_EnumerateBiometricDevices",        "BDS_OpenBiometricDeviceSession",
      "BDS_CloseBiometricDeviceSession",      "BDS_OpenAdministrationDeviceSession",
      "BDS_CloseAdministrationDeviceSession", "BDS_ExchangeCommandWithBiometricDevice"};
  // Comparing with dlsym pins the slot order: swapping two entries of equal signature, such as the
  // two closes, would fail here and nowhere in the types.
  for (int l_i = 0; l_i < 6; ++l_i) EXPECT_EQ(l_first[l_i], dlsym(l_m.m_lib, l_names[l_i])) << l_i;
}

// Arguments are filled with recognisable values first, so any write by the library would show as a
// changed 77, 0x5A or 0xEE.
TEST(Mirrex, EachCallPrintsItsNameAndTouchesNothing) {
  Mirrex l_m;
  ASSERT_NE(l_m.m_lib, nullptr) << dlerror();
  int l_type, l_version, l_count;
  void** l_table;
  testing::internal::CaptureStdout();
  l_m.getInterface()(&l_type, &l_version, &l_table, &l_count);
  // Discards the version line, so the next capture holds just the six lines of the table calls.
  testing::internal::GetCapturedStdout();

  int l_deviceCount = 77;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  std::memset(l_descriptors, 0x5A, sizeof l_descriptors);
  unsigned char l_answer[64];
  std::memset(l_answer, 0xEE, sizeof l_answer);  // a builder's failing preset
  const unsigned char l_command[] = {0x01, 0x00};

  testing::internal::CaptureStdout();
  EXPECT_EQ(reinterpret_cast<Enumerate>(l_table[0])(&l_deviceCount, l_descriptors), 0);
  EXPECT_EQ(reinterpret_cast<Open>(l_table[1])(0, 0, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<Close>(l_table[2])(0), 0);
  // Slot 3 opens an administration session; the Close type fits because that function also takes
  // one int and returns int.
  EXPECT_EQ(reinterpret_cast<Close>(l_table[3])(0), 0);
  EXPECT_EQ(reinterpret_cast<Close>(l_table[4])(0), 0);
  EXPECT_EQ(reinterpret_cast<Exchange>(l_table[5])(0, l_command, l_answer), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BDS_EnumerateBiometricDevices Virtual\n"
            "BDS_OpenBiometricDeviceSession Virtual\n"
            "BDS_CloseBiometricDeviceSession Virtual\n"
            "BDS_OpenAdministrationDeviceSession Virtual\n"
            "BDS_CloseAdministrationDeviceSession Virtual\n"
            "BDS_ExchangeCommandWithBiometricDevice Virtual\n");

  EXPECT_EQ(l_deviceCount, 77);
  for (const auto& l_d : l_descriptors) EXPECT_EQ(l_d.m_vendorName[0], 0x5A);
  for (unsigned char l_b : l_answer) EXPECT_EQ(l_b, 0xEE);
}

}  // namespace
