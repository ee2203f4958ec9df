#include "BDS_DeviceName.h"

#include "BDS_UsbIds.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char g_s_noVendor[] = "Could not find the device vendor ID in device name.";
const char g_s_noProduct[] = "Could not find the device product ID in device name.";

// The 4 hexadecimal digits right after i_marker.
bool readId(const std::string& i_text, const char* i_marker, uint16_t* o_id) {
  const size_t l_at = i_text.find(i_marker);
  if (l_at == std::string::npos) return false;
  const size_t l_from = l_at + strlen(i_marker);
  if (i_text.size() < l_from + 4) return false;
  unsigned int l_value = 0;
  for (size_t l_i = l_from; l_i < l_from + 4; ++l_i) {
    const char l_c = i_text[l_i];
    int l_digit = -1;
    if (l_c >= '0' && l_c <= '9') l_digit = l_c - '0';
    if (l_c >= 'A' && l_c <= 'F') l_digit = l_c - 'A' + 10;
    if (l_c >= 'a' && l_c <= 'f') l_digit = l_c - 'a' + 10;
    if (l_digit < 0) return false;
    l_value = (l_value << 4) | (unsigned int)l_digit;
  }
  *o_id = (uint16_t)l_value;
  return true;
}

}  // namespace

int ParseUsbDeviceIds(const char* i_text, uint16_t* o_vendor, uint16_t* o_product,
                      const char** o_message) {
  *o_message = nullptr;
  const std::string l_text = i_text ? i_text : "";
  const bool l_upperVendor = l_text.find("VID_") != std::string::npos;
  const bool l_upperProduct = l_text.find("PID_") != std::string::npos;
  const bool l_mixedVendor = l_text.find("Vid_") != std::string::npos;
  const bool l_mixedProduct = l_text.find("Pid_") != std::string::npos;
  const char* l_vendorMarker = nullptr;
  const char* l_productMarker = nullptr;
  if (l_upperVendor && l_upperProduct) {
    l_vendorMarker = "VID_";
    l_productMarker = "PID_";
  } else if (l_mixedVendor && l_mixedProduct) {
    l_vendorMarker = "Vid_";
    l_productMarker = "Pid_";
  } else {
    const bool l_noVendor = !l_upperVendor && !l_mixedVendor;
    const bool l_noProduct = !l_upperProduct && !l_mixedProduct;
    *o_message = (l_noVendor || (!l_noProduct && !l_upperVendor)) ? g_s_noVendor : g_s_noProduct;
    return -1;
  }
  if (!readId(l_text, l_vendorMarker, o_vendor)) {
    *o_message = g_s_noVendor;
    return -1;
  }
  if (!readId(l_text, l_productMarker, o_product)) {
    *o_message = g_s_noProduct;
    return -1;
  }
  return 0;
}

bool IsScannerDeviceName(const char* i_name) {
  if (!i_name) return false;
  std::vector<std::string> l_parts;
  const std::string l_name = i_name;
  size_t l_start = 0;
  for (;;) {
    const size_t l_hash = l_name.find('#', l_start);
    l_parts.push_back(
        l_name.substr(l_start, l_hash == std::string::npos ? std::string::npos : l_hash - l_start));
    if (l_hash == std::string::npos) break;
    l_start = l_hash + 1;
  }
  const size_t l_slash = l_parts[0].rfind('\\');
  const std::string l_bus = l_slash == std::string::npos ? l_parts[0]
                                                         : l_parts[0].substr(l_slash + 1);
  if (l_bus != "USB") {
    printf("The given device is not an USB device.\n");
    return false;
  }
  if (l_parts.size() < 2) {
    printf("%s\n", g_s_noVendor);
    return false;
  }
  uint16_t l_vendor = 0;
  uint16_t l_product = 0;
  const char* l_message = nullptr;
  if (ParseUsbDeviceIds(l_parts[1].c_str(), &l_vendor, &l_product, &l_message) != 0) {
    printf("%s\n", l_message);
    return false;
  }
  return l_vendor == SCANNER_VENDOR_ID && l_product == SCANNER_PRODUCT_ID;
}
