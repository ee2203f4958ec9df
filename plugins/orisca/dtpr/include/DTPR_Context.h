// The detection context and the seam between segmentation and state machine: the segmentation
// writes its per-frame findings into the context and a DTPR_FrameFindings record, and
// DTPR_DecideFrame turns them into the frame's state and result. Tests drive the state machine
// through this seam without images.
#pragma once

#include <stdint.h>

#include "DTPR.h"

#define DTPR_MAX_FINGERS 4
#define DTPR_INDICATORS 6
#define DTPR_TEXT_AREA 500

// Registry parameters of the detection, clamped into their ranges.
typedef struct DTPR_Parameters {
  int m_presence;   // frame score at or above it: no finger
  int m_stability;  // match value at or below it: stable
  int m_waitStab;   // stable frames that end a detection; length of the history
  int m_waitCount;  // ends postponed for a wrong finger count before capturing anyway
  int m_wait;       // frames after the chosen one that end a detection when the fingers leave
  int m_max;        // longest tracking; 4 x m_max empty frames reset it
} DTPR_Parameters;

struct DTPR_Context {
  int m_state;
  int m_fingerScore[DTPR_MAX_FINGERS];
  int m_type;
  int m_singleFrame;
  int m_option;
  int m_checkPending;
  unsigned char m_fingerCount;  // expected, 1 to 4
  unsigned char m_foundCount;   // regions scored as fingers in the last frame
  unsigned char m_keptCount;    // of those, kept (at most the expected count)
  unsigned char m_notFinger;    // the last frame showed regions, none of them a finger
  int m_chosenRejected;
  int m_frameIndex;
  int m_trackStart;
  int m_trackLength;
  int m_retries;
  DTPR_Parameters m_params;
  char m_text[DTPR_TEXT_AREA];      // reserved text, written by DTPR_FormatText only
  int m_centreX[DTPR_MAX_FINGERS];  // output coordinates
  int m_centreY[DTPR_MAX_FINGERS];
  int m_chosenIndex;
  int m_chosenScore;
  int m_chosenFingerScore[DTPR_MAX_FINGERS];
  int m_chosenCentreX[DTPR_MAX_FINGERS];
  int m_chosenCentreY[DTPR_MAX_FINGERS];
  int m_maskWidth;  // output size / 8
  int m_maskHeight;
  int m_chosenLabelCount;
  int* m_history;  // m_params.m_waitStab match values, newest first, -1 unset
  unsigned char* m_chosenMask;
  unsigned char* m_chosenFrame;  // raw pixels of the chosen frame
  uint32_t m_rawWidth;
  uint32_t m_rawHeight;
  int m_indicators[DTPR_INDICATORS];
  int m_indicatorRun;
  int m_optionValue;
  int m_indicatorSeen;
  int m_indicatorCleared;
  int m_countMismatch;
  int m_emptyRun;
  uint16_t m_fingerBox[DTPR_MAX_FINGERS][4];
  int m_factor;
  uint32_t m_chosenSaves;  // frames copied into m_chosenFrame since the open
};

// What the segmentation of one frame hands to the state machine beside the context fields.
typedef struct DTPR_FrameFindings {
  int m_frameScore;
  int m_labelCount;
  int m_rejected;
  const unsigned char* m_mask;  // mask width x mask height labels
} DTPR_FrameFindings;

#ifdef __cplusplus
extern "C" {
#endif

// The five registry values under "SOFTWARE\HOLVA\SLAP\PresenceDetection\Parameters"; a missing
// file, key or value, an unreadable or a negative value gives the default. The wait count is
// not read: the open's argument takes its place.
void DTPR_ReadRegistryParameters(DTPR_Parameters* o_params);
// The sixth value, "WaitFg" (2 to 50, default 4), read the same way. The open does not read it:
// its wait count argument takes its place.
int DTPR_ReadWaitFg(void);

// Allocates and fills a context for the given sizes (the open's steps 3 and 4).
int DTPR_CreateContext(int i_type, int i_nbFingers, int i_singleFrame, int i_option,
                       int i_optionValue, int i_waitCount, const DTPR_Parameters* i_params,
                       uint32_t i_rawWidth, uint32_t i_rawHeight, int i_outputWidth,
                       int i_outputHeight, DTPR_Context** o_context);
void DTPR_ReleaseContext(DTPR_Context* io_context);

// State machine, choice of the frame, empty-run reset and result of one segmented frame (whose
// index the caller has already counted). i_frame (raw pixels, may be null in tests) is saved
// when it becomes the chosen frame. 0 or -2 when the mask comparison cannot allocate.
int DTPR_DecideFrame(DTPR_Context* io_context, const DTPR_FrameFindings* i_findings,
                     const BDS_Image* i_frame, DTPR_PresenceResult* o_result);

// Compares the current mask with the chosen one: o_match counts the pixels labelled in exactly
// one of them (/ 40); o_code is 2 when the fingers grew or held, 1 when the frame is worse.
int DTPR_MatchRegions(const DTPR_Context* i_context, const unsigned char* i_chosenMask,
                      int i_chosenLabels, const unsigned char* i_mask, int i_labels,
                      int i_maskPixels, int* o_match, int* o_code);

#ifdef __cplusplus
}
#endif
