// A first application of the Halcore SDK: opens the first scanner found, counts a few live
// frames, takes a detected capture of four fingers and writes it as a PGM file.
//
//   cc -std=c11 capture.c $(pkg-config --cflags --libs halcore) -o capture
//   ./capture [output.pgm]          (default: capture.pgm)
//
// Without a scanner: DRAVIK_USB=emulated DRAVIK_EMULATOR=<a scenario such as hand.scn>.
#define _POSIX_C_SOURCE 200809L

#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "BDS_Halcore.h"
#include "BDS_Information.h"

enum {
  LIVE_FRAMES_WANTED = 5,
  LIVE_FRAMES_WAIT_MS = 20000,
  CAPTURE_TIMEOUT_MS = 60000,
  DETECTION_MODE = 1,  // slap of one hand
  FINGERS = 4
};

// Written by Halcore's extraction thread, read by main.
static atomic_int g_i_liveFrames;

// Called for every live frame while the device is open; the image stays Halcore's.
static int countLiveFrame(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                          unsigned char* io_liveAction, void* i_userContext) {
  (void)i_handle;
  (void)i_info;
  (void)io_liveAction;
  (void)i_userContext;
  if (i_image && i_image->m_imageData) atomic_fetch_add(&g_i_liveFrames, 1);
  return 0;
}

static const char* describe(int i_code) {
  const char* l_text = NULL;
  if (BDS_GetInformationDescription(BDS_INFORMATION_ENGLISH, i_code, &l_text) != RC_OK || !l_text)
    return "unknown result code";
  return l_text;
}

static int failed(const char* i_call, int i_code) {
  fprintf(stderr, "%s: 0x%04X %s\n", i_call, (unsigned)i_code, describe(i_code));
  return 1;
}

static int64_t nowMs(void) {
  struct timespec l_now;
  clock_gettime(CLOCK_MONOTONIC, &l_now);
  return (int64_t)l_now.tv_sec * 1000 + l_now.tv_nsec / 1000000;
}

// Waits until i_count live frames have come, at most i_timeoutMs.
static int waitLiveFrames(int i_count, int i_timeoutMs) {
  const int64_t l_deadline = nowMs() + i_timeoutMs;
  const struct timespec l_pause = {0, 10 * 1000000};
  while (atomic_load(&g_i_liveFrames) < i_count) {
    if (nowMs() >= l_deadline) return 0;
    nanosleep(&l_pause, NULL);
  }
  return 1;
}

static int writePgm(const char* i_path, const BDS_Image* i_image) {
  FILE* l_file = fopen(i_path, "wb");
  if (!l_file) return 0;
  const size_t l_size = (size_t)i_image->m_width * i_image->m_height;
  int l_ok = fprintf(l_file, "P5\n%u %u\n255\n", (unsigned)i_image->m_width,
                     (unsigned)i_image->m_height) > 0 &&
             fwrite(i_image->m_imageData, 1, l_size, l_file) == l_size;
  if (fclose(l_file) != 0) l_ok = 0;
  return l_ok;
}

// Live frames, then the detected capture written to i_output.
static int capture(int i_handle, const char* i_output) {
  int l_result = BDS_DefineLiveProcess(i_handle, countLiveFrame);
  if (l_result != RC_OK) return failed("BDS_DefineLiveProcess", l_result);
  if (!waitLiveFrames(LIVE_FRAMES_WANTED, LIVE_FRAMES_WAIT_MS)) {
    fprintf(stderr, "only %d live frames in %d ms\n", atomic_load(&g_i_liveFrames),
            LIVE_FRAMES_WAIT_MS);
    return 1;
  }
  printf("%d live frames\n", atomic_load(&g_i_liveFrames));

  l_result = BDS_SetParametersForDetectionMode(i_handle, DETECTION_MODE, FINGERS);
  if (l_result != RC_OK) return failed("BDS_SetParametersForDetectionMode", l_result);
  printf("Place %d fingers on the glass...\n", FINGERS);
  fflush(stdout);
  BDS_Image l_image;
  BDS_PresenceDetectionResult l_presence;
  memset(&l_image, 0, sizeof l_image);
  memset(&l_presence, 0, sizeof l_presence);
  int l_fingers = 0;
  l_result = BDS_GetDetectedImage(i_handle, CAPTURE_TIMEOUT_MS, &l_image, &l_presence, &l_fingers);
  if (l_result != RC_OK) {
    BDS_FreeMemoryOfImage(&l_image);
    return failed("BDS_GetDetectedImage", l_result);
  }
  printf("Captured %u x %u, %d fingers detected\n", (unsigned)l_image.m_width,
         (unsigned)l_image.m_height, l_fingers);
  const int l_written = writePgm(i_output, &l_image);
  BDS_FreeMemoryOfImage(&l_image);
  if (!l_written) {
    fprintf(stderr, "cannot write %s\n", i_output);
    return 1;
  }
  printf("Written: %s\n", i_output);
  return 0;
}

int main(int argc, char** argv) {
  const char* l_output = argc > 1 ? argv[1] : "capture.pgm";
  // The open enumerates the scanners on the bus; index 0 is the first one found.
  int l_handle = -1;
  int l_result = BDS_OpenBiometricDevice(0, &l_handle, NULL);
  if (l_result != RC_OK) return failed("BDS_OpenBiometricDevice", l_result);
  int l_count = 0;
  l_result = BDS_QuantityOfBiometricDevices(&l_count);
  BDS_BiometricDeviceDescriptor l_descriptor;
  if (l_result == RC_OK) l_result = BDS_GetBiometricDeviceDescriptor(0, &l_descriptor);
  if (l_result == RC_OK) {
    printf("%d scanner(s); opened scanner 0: %.255s, %.255s, serial number %.255s\n", l_count,
           l_descriptor.m_vendorName, l_descriptor.m_deviceName, l_descriptor.m_serialNumber);
  }
  const int l_outcome = l_result == RC_OK ? capture(l_handle, l_output)
                                          : failed("BDS_GetBiometricDeviceDescriptor", l_result);
  l_result = BDS_CloseBiometricDevice(l_handle);
  if (l_result != RC_OK) return failed("BDS_CloseBiometricDevice", l_result);
  return l_outcome;
}
