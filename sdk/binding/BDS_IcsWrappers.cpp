/*
 * Forwards typed calls to functions held in a table that is bound at run time. Each wrapper names
 * a slot and the function type that belongs to it, and BDS_CallOrisca binds the table, fetches the
 * slot and makes the call. The wrappers add no checks of their own, so arguments reach the slot as
 * given, null pointers included. The returned code may come from the binding or from the called
 * function.
 */
#include "BDS_Binding.h"
#include "BDS_Halcore.h"

namespace {
// Binds Orisca and calls one slot of its table; without the table (or the slot) the call is
// skipped and the binding's failure code stands for the slot's result.
template <typename Function, typename... Arguments>
int BDS_CallOrisca(int i_slot, Arguments... i_arguments) {
  // Binding is requested on every call, so callers need no separate set-up step. The table is read
  // only after this succeeds.
  int l_result = BDS_BindOrisca();
  if (l_result != 0) return l_result;
  // The cast is unchecked: slot index and function type must match the entry, or the call is
  // undefined behaviour. Change both together when a slot changes.
  Function l_function = reinterpret_cast<Function>(BDS_OriscaTable()[i_slot]);
  if (!l_function) return ERROR_DLL_NOT_FUNCTIONNAL;
  return l_function(i_arguments...);
}
}  // namespace

int BDS_ICS_Wrapper_Open27(BDS_IcsSession* io_session) {
  return BDS_CallOrisca<BDS_ICS_Open27Function>(ICS_SLOT_OPEN27, io_session);
}

int BDS_ICS_Wrapper_Close27(BDS_IcsSession* io_session) {
  return BDS_CallOrisca<BDS_ICS_Close27Function>(ICS_SLOT_CLOSE27, io_session);
}

int BDS_ICS_Wrapper_OpenMode(BDS_IcsSession* io_session, const BDS_Buffer* i_calibration,
                             const uint16_t* i_rawArea, const uint16_t* i_outputArea) {
  return BDS_CallOrisca<BDS_ICS_OpenModeFunction>(ICS_SLOT_OPEN_MODE, io_session, i_calibration,
                                                  i_rawArea, i_outputArea);
}

int BDS_ICS_Wrapper_CloseMode(BDS_IcsSession* io_session) {
  return BDS_CallOrisca<BDS_ICS_CloseModeFunction>(ICS_SLOT_CLOSE_MODE, io_session);
}

int BDS_ICS_Wrapper_NormalizeImage(BDS_IcsSession* io_session, BDS_Image* io_raw, int i_factor,
                                   BDS_Image* o_output) {
  return BDS_CallOrisca<BDS_ICS_NormalizeImageFunction>(ICS_SLOT_NORMALIZE_IMAGE, io_session,
                                                        io_raw, i_factor, o_output);
}

int BDS_ICS_Wrapper_ProcessImageForPresenceDetection(BDS_IcsSession* io_session,
                                                     BDS_Image* io_frame, int i_factor,
                                                     BDS_Image* o_output,
                                                     BDS_PresenceDetectionResult* o_result) {
  return BDS_CallOrisca<BDS_ICS_ProcessImageForPresenceDetectionFunction>(
      ICS_SLOT_PROCESS_PRESENCE_DETECTION, io_session, io_frame, i_factor, o_output, o_result);
}

int BDS_ICS_Wrapper_CancelBackground(BDS_IcsSession* io_session) {
  return BDS_CallOrisca<BDS_ICS_CancelFunction>(ICS_SLOT_CANCEL_BACKGROUND, io_session);
}

// Has the same function type as BDS_ICS_Wrapper_CancelBackground, so only the slot constant tells
// the two apart; the compiler would not notice a swap.
int BDS_ICS_Wrapper_CancelFlare(BDS_IcsSession* io_session) {
  return BDS_CallOrisca<BDS_ICS_CancelFunction>(ICS_SLOT_CANCEL_FLARE, io_session);
}

int BDS_ICS_Wrapper_OpenPresenceDetectionProcess(BDS_IcsSession* io_session, int i_type,
                                                 int i_numberOfFingers, int i_option,
                                                 int i_optionValue, int i_waitCount) {
  return BDS_CallOrisca<BDS_ICS_OpenPresenceDetectionProcessFunction>(
      ICS_SLOT_OPEN_PRESENCE_DETECTION, io_session, i_type, i_numberOfFingers, i_option,
      i_optionValue, i_waitCount);
}

int BDS_ICS_Wrapper_ClosePresenceDetectionProcess(BDS_IcsSession* io_session, BDS_Image* io_image,
                                                  BDS_PresenceDetectionResult* io_result) {
  return BDS_CallOrisca<BDS_ICS_ClosePresenceDetectionProcessFunction>(
      ICS_SLOT_CLOSE_PRESENCE_DETECTION, io_session, io_image, io_result);
}

// When the call is skipped, o_count is not written, so the result has to be checked before the
// count is read. The same goes for the other output arguments.
int BDS_ICS_Wrapper_GetNbFingerDetected(BDS_IcsSession* io_session, int* o_count) {
  return BDS_CallOrisca<BDS_ICS_GetNbFingerDetectedFunction>(ICS_SLOT_GET_NB_FINGER_DETECTED,
                                                             io_session, o_count);
}

// Works without a session, and is the one function here marked BDS_API.
BDS_API int BDS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                              unsigned char* o_destination) {
  return BDS_CallOrisca<BDS_ICS_ProcessBitmapFunction>(ICS_SLOT_PROCESS_BITMAP, i_source, i_width,
                                                       i_height, o_destination);
}

// Takes no session either: everything the slot receives is in these four arguments.
int BDS_ICS_Wrapper_AnalyseImageForExploitation(int i_analysisType, const BDS_Image* i_image,
                                                int i_value, BDS_Buffer* o_result) {
  return BDS_CallOrisca<BDS_ICS_AnalyseImageForExploitationFunction>(
      ICS_SLOT_ANALYSE_IMAGE, i_analysisType, i_image, i_value, o_result);
}
