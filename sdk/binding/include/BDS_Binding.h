// Run-time binding of the two plug-ins and the wrappers through which Halcore calls them.
#pragma once

#include <atomic>
#include <stdint.h>

#include "BDS_Ics.h"

// 1 while the services reserved for manufacturing are available.
extern std::atomic<int> g_i_reservedServices;

// 0 once the plug-in's table is bound, else the binding's failure code.
int BDS_BindOrisca(void);
int BDS_BindForgeon(void);
// Orisca's bound table, or null.
void** BDS_OriscaTable(void);
// Forgeon's bound table, or null.
void** BDS_ForgeonTable(void);

// Orisca's slots: each binds first and, without a table, returns the binding's failure code.
int BDS_ICS_Wrapper_Open27(BDS_IcsSession* io_session);
int BDS_ICS_Wrapper_Close27(BDS_IcsSession* io_session);
int BDS_ICS_Wrapper_OpenMode(BDS_IcsSession* io_session, const BDS_Buffer* i_calibration,
                             const uint16_t* i_rawArea, const uint16_t* i_outputArea);
int BDS_ICS_Wrapper_CloseMode(BDS_IcsSession* io_session);
int BDS_ICS_Wrapper_NormalizeImage(BDS_IcsSession* io_session, BDS_Image* io_raw, int i_factor,
                                   BDS_Image* o_output);
int BDS_ICS_Wrapper_ProcessImageForPresenceDetection(BDS_IcsSession* io_session,
                                                     BDS_Image* io_frame, int i_factor,
                                                     BDS_Image* o_output,
                                                     BDS_PresenceDetectionResult* o_result);
int BDS_ICS_Wrapper_CancelBackground(BDS_IcsSession* io_session);
int BDS_ICS_Wrapper_CancelFlare(BDS_IcsSession* io_session);
int BDS_ICS_Wrapper_OpenPresenceDetectionProcess(BDS_IcsSession* io_session, int i_type,
                                                 int i_numberOfFingers, int i_option,
                                                 int i_optionValue, int i_waitCount);
int BDS_ICS_Wrapper_ClosePresenceDetectionProcess(BDS_IcsSession* io_session, BDS_Image* io_image,
                                                  BDS_PresenceDetectionResult* io_result);
int BDS_ICS_Wrapper_GetNbFingerDetected(BDS_IcsSession* io_session, int* o_count);
int BDS_ICS_Wrapper_AnalyseImageForExploitation(int i_analysisType, const BDS_Image* i_image,
                                                int i_value, BDS_Buffer* o_result);
