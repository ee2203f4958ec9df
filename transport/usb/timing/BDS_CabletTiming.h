// Every wait of Cablet, in one place, so that tests and emulated runs can shorten them: the
// environment variable DRAVIK_CABLET_TIME_SCALE (a factor, e.g. 0.01) scales them all, and
// BDS_Cablet_SetTimeScale does the same in-process. Attempt counts are never scaled.
#pragma once

struct BDS_CabletTimes {
  unsigned int m_sessionMutexWaitMs;  // open and close wait for the command mutex
  unsigned int m_commandMutexWaitMs;  // exchange, start and stop
  unsigned int m_commandSendMs;       // bulk OUT of a command frame
  unsigned int m_answerReadMs;        // bulk IN of its answer
  unsigned int m_streamWaitMs;        // a stream transfer's completion
  unsigned int m_abortWaitMs;         // its completion after an abort
  unsigned int m_vendorRequestMs;     // firmware load, renumeration, EEPROM write
  unsigned int m_eepromReadMs;
  unsigned int m_reopenDelayMs;  // between attempts to reopen a renumerated device
  int m_reopenAttempts;
};

const BDS_CabletTimes& BDS_Cablet_Times();
// Scales every wait from now on (1 restores them); 0 or less is ignored.
void BDS_Cablet_SetTimeScale(double i_scale);
