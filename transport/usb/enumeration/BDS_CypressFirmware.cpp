#include "BDS_CypressFirmware.h"

#include "BDS_CabletLog.h"
#include "BDS_CabletTiming.h"
#include "BDS_IntelHex.h"
#include "BDS_OSTempFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

extern "C" const unsigned char g_cablet_firmware[];
extern "C" const unsigned long g_cablet_firmware_size;

namespace {

const int g_i_maxLine = 1024;

int vendorOut(BDS_UsbDevice* i_device, uint16_t i_value, const unsigned char* i_data,
              uint16_t i_length) {
  unsigned char l_data[255];
  if (i_length > sizeof(l_data)) return BDS_USB_ERROR;
  if (i_length) memcpy(l_data, i_data, i_length);
  return BDS_Usb_ControlTransfer(i_device, BDS_USB_VENDOR_OUT, CYPRESS_REQUEST_LOAD, i_value, 0,
                                 i_length ? l_data : nullptr, i_length,
                                 BDS_Cablet_Times().m_vendorRequestMs);
}

void holdCpu(BDS_UsbDevice* i_device, bool i_hold) {
  const unsigned char l_value = i_hold ? 1 : 0;
  vendorOut(i_device, CYPRESS_CPUCS, &l_value, 1);
}

}  // namespace

FILE* BDS_Cypress_CreateFirmwareFile(const char* i_path, const unsigned char* i_data,
                                     size_t i_size) {
  // unlink removes a planted link itself, and O_EXCL|O_NOFOLLOW refuses whatever appears after.
  unlink(i_path);
  const int l_fd = open(i_path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (l_fd < 0) return nullptr;
  FILE* l_file = fdopen(l_fd, "w+");
  if (!l_file) {
    close(l_fd);
    unlink(i_path);
    return nullptr;
  }
  if (i_size > 0 && fwrite(i_data, 1, i_size, l_file) != i_size) {
    fclose(l_file);
    unlink(i_path);
    return nullptr;
  }
  fflush(l_file);
  rewind(l_file);
  return l_file;
}

FILE* BDS_Cypress_ExtractFirmware(const char* i_path) {
  return BDS_Cypress_CreateFirmwareFile(i_path, g_cablet_firmware, (size_t)g_cablet_firmware_size);
}

int BDS_Cypress_LoadHexFile(BDS_UsbDevice* i_device, FILE* i_file, const char* i_path) {
  holdCpu(i_device, true);
  char l_line[g_i_maxLine + 2];
  BDS_IntelHexRecord l_record;
  while (fgets(l_line, sizeof(l_line), i_file)) {
    if (l_line[0] != ':' || BDS_IntelHex_ParseRecord(l_line, &l_record) != 0) continue;
    if (l_record.m_type == INTEL_HEX_DATA) {
      vendorOut(i_device, l_record.m_address, l_record.m_data, l_record.m_count);
    } else if (l_record.m_type == INTEL_HEX_END_OF_FILE) {
      fclose(i_file);
      holdCpu(i_device, false);
      return 0;
    }
  }
  CABLET_LOG(1, "ERROR: firmware file without end record.\n");
  fclose(i_file);
  unlink(i_path);
  return -1;
}

int BDS_Cypress_DownloadFirmware(BDS_UsbDevice* i_device) {
  CABLET_LOG(2, "entering BDS_Cypress_DownloadFirmware\n");
  char l_folder[PATH_MAX];
  if (BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, l_folder, sizeof(l_folder)) != 0) return -1;
  char l_path[PATH_MAX + 16];
  if (snprintf(l_path, sizeof(l_path), "%s/temp.file", l_folder) >= (int)sizeof(l_path)) return -1;
  FILE* l_file = BDS_Cypress_ExtractFirmware(l_path);
  if (!l_file) {
    CABLET_LOG(1, "ERROR: cannot create %s (errno %d).\n", l_path, errno);
    return -1;
  }
  return BDS_Cypress_LoadHexFile(i_device, l_file, l_path);
}
