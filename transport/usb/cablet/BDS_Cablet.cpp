// Cablet's exported interface: enumeration, sessions, the ILV exchange, stream start and stop,
// all serialised across processes by the command mutex.
#include "BDS_Cablet.h"

#include "BDS_CabletLog.h"
#include "BDS_CabletMutex.h"
#include "BDS_CabletTiming.h"
#include "BDS_Cypress.h"
#include "BDS_ReturnCodes.h"

namespace {

typedef int (*SessionStep)(int i_deviceIndex);

// Runs an open or close step under the command mutex, or without it when it cannot be had in
// time (the hold is then not taken): the step must not be stopped by a process that hangs on to
// the mutex.
int underSessionMutex(SessionStep i_step, int i_deviceIndex, const char* i_failureText) {
  tessel::Mutex& l_mutex = BDS_Cablet_CommandMutex();
  if (!l_mutex) {
    CABLET_LOG(1, "No mutex\n");
    return i_step(i_deviceIndex);
  }
  // Lives until the step has returned, so when taken it covers the whole open or close; a time-out
  // is logged and does not change the returned status.
  tessel::Hold l_hold(l_mutex, BDS_Cablet_Times().m_sessionMutexWaitMs);
  if (!l_hold.taken()) CABLET_LOG(1, "%s", i_failureText);
  return i_step(i_deviceIndex);
}

}  // namespace

CABLET_API int BDS_EnumerateBiometricDevices(int* o_count,
                                             BDS_BiometricDeviceDescriptor* o_descriptors) {
  CABLET_LOG(1, "entering BDS_EnumerateBiometricDevices\n");
  BDS_Cablet_CommandMutex();  // the enumeration holds a handle but does not wait for it
  const int l_rc = BDS_Cypress_EnumerateDevices(o_count, o_descriptors);
  CABLET_LOG(1, "exiting BDS_EnumerateBiometricDevices with status %d\n", l_rc);
  return l_rc;
}

// Opens the device and, on success, starts its image stream. The slot opened is i_deviceIndex
// while the thread takes its slot from i_session->m_deviceIndex, so the two must name the same
// device. The stream starts after the hold has ended, and its start is not part of the status.
CABLET_API int BDS_OpenBiometricDeviceSession(int i_deviceIndex, int i_handle,
                                              struct BDS_DeviceSession* i_session) {
  (void)i_handle;
  CABLET_LOG(1, "entering BDS_OpenBiometricDeviceSession\n");
  const int l_rc = underSessionMutex(BDS_Cypress_Open, i_deviceIndex,
                                     "ERROR: Not able to take mutex in Open.\n");
  if (l_rc == RC_OK) BDS_ReceptionThread(i_session);
  CABLET_LOG(1, "exiting BDS_OpenBiometricDeviceSession with status %d\n", l_rc);
  return l_rc;
}

// Opens without waiting for the command mutex and starts no reception thread; asking for the mutex
// here merely creates it if it does not exist yet.
CABLET_API int BDS_OpenAdministrationDeviceSession(int i_deviceIndex) {
  CABLET_LOG(1, "entering BDS_OpenAdministrationDeviceSession\n");
  BDS_Cablet_CommandMutex();
  const int l_rc = BDS_Cypress_Open(i_deviceIndex);
  CABLET_LOG(1, "exiting BDS_OpenAdministrationDeviceSession with status %d\n", l_rc);
  return l_rc;
}

// Takes the same path as the administration open: no wait for the mutex, and no stream until one
// is started separately.
CABLET_API int BDS_OpenFollowingStart(int i_deviceIndex) {
  CABLET_LOG(1, "entering BDS_OpenFollowingStart\n");
  BDS_Cablet_CommandMutex();
  const int l_rc = BDS_Cypress_Open(i_deviceIndex);
  CABLET_LOG(1, "exiting BDS_OpenFollowingStart with status %d\n", l_rc);
  return l_rc;
}

// Returns the status of the close itself; a mutex that could not be had shows in the log alone.
CABLET_API int BDS_CloseBiometricDeviceSession(int i_deviceIndex) {
  CABLET_LOG(1, "entering BDS_CloseBiometricDeviceSession\n");
  const int l_rc = underSessionMutex(BDS_Cypress_Close, i_deviceIndex,
                                     "ERROR: Not able to take mutex in Close.\n");
  CABLET_LOG(1, "exiting BDS_CloseBiometricDeviceSession with status %d\n", l_rc);
  return l_rc;
}

CABLET_API int BDS_CloseAdministrationDeviceSession(int i_deviceIndex) {
  CABLET_LOG(1, "entering BDS_CloseAdministrationDeviceSession\n");
  const int l_rc = underSessionMutex(BDS_Cypress_Close, i_deviceIndex,
                                     "ERROR: Not able to take mutex in Close.\n");
  CABLET_LOG(1, "exiting BDS_CloseAdministrationDeviceSession with status %d\n", l_rc);
  return l_rc;
}

// RC_OK does not prove that an answer came: bad arguments and a slot that is not open give it too,
// with o_answer untouched. The one other status is RC_END_ON_TIMEOUT, for a mutex not had in time.
CABLET_API int BDS_ExchangeCommandWithBiometricDevice(int i_deviceIndex,
                                                      const unsigned char* i_command,
                                                      unsigned char* o_answer) {
  CABLET_LOG(1, "entering BDS_ExchangeCommandWithBiometricDevice\n");
  if (i_deviceIndex < 0 || i_deviceIndex >= CYPRESS_MAX_DEVICES || !i_command || !o_answer) {
    CABLET_LOG(1, "exiting BDS_ExchangeCommandWithBiometricDevice with status %d\n", 0);
    return RC_OK;
  }
  {
    // Held over both the send and the read, so no other process that takes the mutex can put a
    // command between this one and its answer.
    tessel::Hold l_hold(BDS_Cablet_CommandMutex(), BDS_Cablet_Times().m_commandMutexWaitMs);
    if (!l_hold.taken()) {
      CABLET_LOG(1, "ERROR: BDS_ExchangeCommandWithBiometricDevice didn't get mutex.\n");
      return RC_END_ON_TIMEOUT;
    }
    if (BDS_Cypress_IsOpen(i_deviceIndex)) {
      // Byte 1 counts the bytes after the first two: a 5 there makes a frame of 7, and the largest
      // frame is 255 + 2 = 257.
      const int l_commandLength = i_command[1] + 2;  // BDS_GetILVLength
      CABLET_LOG(3, "l_l_commandLength = %d\n", l_commandLength);
      BDS_Cypress_SendCommand(i_deviceIndex, i_command, l_commandLength);
      int l_answerLength = 0;
      BDS_EndPoint1_Read(i_deviceIndex, &l_answerLength, o_answer);
      CABLET_LOG(3, "answer length = %d\n", l_answerLength);
    }
  }
  CABLET_LOG(1, "exiting BDS_ExchangeCommandWithBiometricDevice with status %d\n", 0);
  return RC_OK;
}

// Returns -1 when the mutex is not had in time. 0 means that the start was asked for; a null
// session, a slot without a device or a thread already recorded leaves things as they are.
CABLET_API int BDS_Start_Acquisiton(struct BDS_DeviceSession* i_session) {
  CABLET_LOG(1, "entering BDS_Start_Acquisiton\n");
  {
    tessel::Hold l_hold(BDS_Cablet_CommandMutex(), BDS_Cablet_Times().m_commandMutexWaitMs);
    if (!l_hold.taken()) {
      CABLET_LOG(1, "ERROR: BDS_Start_Acquisiton didn't get mutex.\n");
      return -1;
    }
    BDS_ReceptionThread(i_session);
  }
  CABLET_LOG(1, "exiting BDS_Start_Acquisiton with status %d\n", 0);
  return 0;
}

CABLET_API int BDS_Stop_Acquisition(int i_deviceIndex) {
  CABLET_LOG(1, "entering BDS_Stop_Acquisition\n");
  {
    // Kept while the stop joins the reception thread, so commands that need the mutex wait until
    // the stream has wound down.
    tessel::Hold l_hold(BDS_Cablet_CommandMutex(), BDS_Cablet_Times().m_commandMutexWaitMs);
    if (!l_hold.taken()) {
      CABLET_LOG(1, "ERROR: BDS_Stop_Acquisition didn't get mutex.\n");
      return -1;
    }
    BDS_Cypress_Stop_Acquisition(i_deviceIndex);
  }
  CABLET_LOG(1, "exiting BDS_Stop_Acquisition with status %d\n", 0);
  return 0;
}

CABLET_API int BDS_GetPluggedStatus(int i_deviceIndex) {
  (void)i_deviceIndex;  // unplugging is learnt from plug events and transfer time-outs
  return 1;
}

CABLET_API int BDS_GetCabletStatus(void) { return 2; }
