/*
 * Maps a capture position to the expected fingers, the LED and the live answer. The thumbs are
 * tested first, and each hand's range test needs the codes from index to little finger to be
 * consecutive.
 */
#include "DevicePositions.h"

#include "BDS_Device.h"
#include "XMLCodes.h"

CapturePositionInfo capturePositionInfo(int i_position) {
  if (i_position == POSITION_RIGHT_THUMB || i_position == POSITION_LEFT_THUMB) {
    return {1, 7, AA_ANIMATE_LEDS_THUMB};
  }
  if (i_position >= POSITION_RIGHT_INDEX && i_position <= POSITION_RIGHT_LITTLE) {
    return {1, 12, AA_ANIMATE_LEDS};
  }
  if (i_position >= POSITION_LEFT_INDEX && i_position <= POSITION_LEFT_LITTLE) {
    return {1, 4, AA_ANIMATE_LEDS_LEFT};
  }
  switch (i_position) {
    case POSITION_RIGHT_SLAP: return {4, 12, AA_ANIMATE_LEDS};
    case POSITION_LEFT_SLAP: return {4, 4, AA_ANIMATE_LEDS_LEFT};
    case POSITION_BOTH_THUMBS: return {2, 7, AA_ANIMATE_LEDS_THUMB};
    // Any other position expects four fingers and lights nothing.
    default: return {4, -1, AA_NONE};
  }
}
