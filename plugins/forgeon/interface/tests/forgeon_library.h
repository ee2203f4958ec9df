// Test helper: libforgeon.so opened as Halcore opens it, with its table.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "BDS_Ims.h"
#include "BDS_Interface.h"

namespace forgeon_test {

// Owns the handle for the length of a test. The table, the slot functions and the pointers they
// return become invalid when it is destroyed.
struct ForgeonLibrary {
  void* m_handle = nullptr;
  void** m_table = nullptr;
  // Starting at -1 makes values that getInterface did not set recognisable.
  int m_type = -1, m_version = -1, m_count = -1;

  // A constructor cannot use fatal assertions, so failures are only recorded here; tests must
  // check m_table before using a slot.
  ForgeonLibrary() {
    // RTLD_NOW makes unresolved symbols fail here and not at a later call. RTLD_LOCAL keeps the
    // library's symbols out of the global scope, so they are looked up through the handle.
    m_handle = dlopen(FORGEON_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
      ADD_FAILURE() << dlerror();
      return;
    }
    auto l_get = reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(m_handle, "getInterface"));
    if (l_get == nullptr || l_get(&m_type, &m_version, &m_table, &m_count) != 0)
      ADD_FAILURE() << "getInterface";
  }
  ~ForgeonLibrary() {
    if (m_handle) dlclose(m_handle);
  }

  // F must be the slot's true signature, since the cast cannot be checked; i_slot is not compared
  // with m_count.
  template <typename F>
  F Slot(int i_slot) const {
    return reinterpret_cast<F>(m_table[i_slot]);
  }
  BDS_IMS_ComputeDeviceCalibrationParametersFunction Calibrate() const {
    return Slot<BDS_IMS_ComputeDeviceCalibrationParametersFunction>(
        IMS_SLOT_COMPUTE_DEVICE_CALIBRATION);
  }
  BDS_IMS_GetROIFromCalibrationParametersFunction Roi() const {
    return Slot<BDS_IMS_GetROIFromCalibrationParametersFunction>(IMS_SLOT_GET_ROI);
  }
  BDS_IMS_AnalyseImageForManufacturingFunction Analyse() const {
    return Slot<BDS_IMS_AnalyseImageForManufacturingFunction>(IMS_SLOT_ANALYSE_IMAGE);
  }
  BDS_IMS_ComputeDeviceUniformityParametersFunction Uniformity() const {
    return Slot<BDS_IMS_ComputeDeviceUniformityParametersFunction>(
        IMS_SLOT_COMPUTE_DEVICE_UNIFORMITY);
  }
};

}  // namespace forgeon_test
