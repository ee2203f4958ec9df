// Feedback lists built from the latest presence-detection result, and their separate events.
#include "DeviceEventRequest.h"
#include "DeviceFeedback.h"
#include "DeviceObject.h"

namespace {

bool used(const BDS_PresenceDetectionResult& i_detection, int i_slot) {
  return i_detection.m_fingerScore[i_slot] > 0;
}

BiometricBoundingBox box(int i_position, const uint16_t* i_values) {
  return {i_position, i_values[0], i_values[1], i_values[2], i_values[3]};
}

// Slots 0 to 3 take positions i_positions in order; a used slot takes the next box.
void slapBoxes(const BDS_PresenceDetectionResult& i_detection, const int* i_positions,
               std::vector<BiometricBoundingBox>& o_boxes) {
  // Counts boxes, not slots, because the boxes come packed. With scores 0, 50, 0, 60, slot 1 takes
  // m_fingerBox[0] and slot 3 takes m_fingerBox[1], while slots 0 and 2 get zero boxes, so four
  // entries are added whatever the scores are.
  int l_next = 0;
  for (int l_slot = 0; l_slot < 4; ++l_slot) {
    if (used(i_detection, l_slot)) {
      o_boxes.push_back(box(i_positions[l_slot], i_detection.m_fingerBox[l_next++]));
    } else {
      o_boxes.push_back({i_positions[l_slot], 0, 0, 0, 0});
    }
  }
}

}  // namespace

void buildUserFeedback(const BDS_PresenceDetectionResult& i_detection,
                       std::vector<UserFeedbackMessage>& o_messages) {
  o_messages.clear();
  const unsigned char* l_indicators = i_detection.m_indicators;
  const struct {
    int m_byte;
    int m_action;
  } l_order[] = {
      {2, ACTION_MOVE_DOWN}, {3, ACTION_MOVE_UP}, {0, ACTION_MOVE_RIGHT}, {1, ACTION_MOVE_LEFT}};
  // The table's order is the order of the messages, not that of the bytes: with bytes 1 and 2 set,
  // ACTION_MOVE_DOWN comes before ACTION_MOVE_LEFT.
  for (const auto& l_entry : l_order) {
    if (l_indicators[l_entry.m_byte] != 0) {
      o_messages.push_back({POSITION_UNKNOWN, l_entry.m_action, nullptr});
    }
  }
}

void buildQualities(const BDS_PresenceDetectionResult& i_detection, int i_position,
                    std::vector<BiometricQuality>& o_qualities) {
  // A position that matches no branch leaves the list empty, and sendDetectionEvents() then sends
  // no quality event.
  o_qualities.clear();
  const int* l_s = i_detection.m_fingerScore;
  const int l_position = i_position;
  if (l_position >= POSITION_RIGHT_THUMB && l_position <= POSITION_LEFT_LITTLE) {
    int l_score = 0;
    // A single finger may show up in any slot, so the first score above 0 counts: 0, 0, 40, 70
    // gives 40. With no finger down the list still gets one entry, with score 0.
    for (int l_slot = 0; l_slot < 4 && l_score == 0; ++l_slot) {
      if (l_s[l_slot] > 0) {
        l_score = l_s[l_slot];
      }
    }
    o_qualities.push_back({l_position, l_score});
  } else if (l_position == POSITION_RIGHT_SLAP) {
    o_qualities = {{POSITION_RIGHT_INDEX, l_s[0]},
                   {POSITION_RIGHT_MIDDLE, l_s[1]},
                   {POSITION_RIGHT_RING, l_s[2]},
                   {POSITION_RIGHT_LITTLE, l_s[3]}};
  } else if (l_position == POSITION_LEFT_SLAP) {
    // On the left hand slot 0 is the little finger, as in s_left below, so the scores are read
    // backwards to list the index finger first.
    o_qualities = {{POSITION_LEFT_INDEX, l_s[3]},
                   {POSITION_LEFT_MIDDLE, l_s[2]},
                   {POSITION_LEFT_RING, l_s[1]},
                   {POSITION_LEFT_LITTLE, l_s[0]}};
  } else if (l_position == POSITION_BOTH_THUMBS) {
    int l_a = 0;
    int l_b = 0;
    bool l_pair = false;
    // Looks for the first two neighbouring used slots, left thumb first: 0, 30, 40, 0 gives left
    // 30 and right 40. It ends at slot 2 because it also reads the slot after.
    for (int l_slot = 0; l_slot < 3 && !l_pair; ++l_slot) {
      if (l_s[l_slot] > 0 && l_s[l_slot + 1] > 0) {
        l_a = l_s[l_slot];
        l_b = l_s[l_slot + 1];
        l_pair = true;
      }
    }
    // Without neighbours the half of the glass decides: 20, 0, 0, 50 gives left 20 and right 50.
    // Two used slots in one half would already have been a pair, so no score overwrites another
    // here.
    for (int l_slot = 0; l_slot < 4 && !l_pair; ++l_slot) {
      if (l_s[l_slot] > 0) {
        (l_slot < 2 ? l_a : l_b) = l_s[l_slot];
      }
    }
    o_qualities = {{POSITION_LEFT_THUMB, l_a}, {POSITION_RIGHT_THUMB, l_b}};
  }
}

void buildBoundingBoxes(const BDS_PresenceDetectionResult& i_detection, int i_position,
                        std::vector<BiometricBoundingBox>& o_boxes) {
  o_boxes.clear();
  const BDS_PresenceDetectionResult& l_d = i_detection;
  const int l_position = i_position;
  static const int s_right[4] = {POSITION_RIGHT_INDEX, POSITION_RIGHT_MIDDLE, POSITION_RIGHT_RING,
                                 POSITION_RIGHT_LITTLE};
  static const int s_left[4] = {POSITION_LEFT_LITTLE, POSITION_LEFT_RING, POSITION_LEFT_MIDDLE,
                                POSITION_LEFT_INDEX};
  if (l_position >= POSITION_RIGHT_THUMB && l_position <= POSITION_LEFT_LITTLE) {
    // The first box is taken without looking at the scores, so a single-finger list has one entry
    // in each case.
    o_boxes.push_back(box(l_position, l_d.m_fingerBox[0]));
  } else if (l_position == POSITION_RIGHT_SLAP) {
    slapBoxes(l_d, s_right, o_boxes);
  } else if (l_position == POSITION_LEFT_SLAP) {
    slapBoxes(l_d, s_left, o_boxes);
  } else if (l_position == POSITION_BOTH_THUMBS) {
    BiometricBoundingBox l_left = {POSITION_LEFT_THUMB, 0, 0, 0, 0};
    BiometricBoundingBox l_right = {POSITION_RIGHT_THUMB, 0, 0, 0, 0};
    int l_used = 0;
    // Ends up as the last used slot, which is the only one when l_used is 1; it is not read
    // otherwise.
    int l_only = -1;
    for (int l_slot = 0; l_slot < 4; ++l_slot) {
      if (used(l_d, l_slot)) {
        ++l_used;
        l_only = l_slot;
      }
    }
    // The packed boxes go to left and right in turn, whatever slots are used. A lone finger always
    // has box 0, and its slot chooses the thumb: a score in slot 3 alone gives the right thumb
    // m_fingerBox[0] and leaves the left one at zeros.
    if (l_used >= 2) {
      l_left = box(POSITION_LEFT_THUMB, l_d.m_fingerBox[0]);
      l_right = box(POSITION_RIGHT_THUMB, l_d.m_fingerBox[1]);
    } else if (l_used == 1) {
      (l_only < 2 ? l_left : l_right) =
          box(l_only < 2 ? POSITION_LEFT_THUMB : POSITION_RIGHT_THUMB, l_d.m_fingerBox[0]);
    }
    o_boxes = {l_left, l_right};
  }
}

// Sends the subscribed lists that are not embedded, each as its own event; getFrame() puts the
// embedded ones into its sample.
void DeviceObject::sendDetectionEvents() {
  // A local copy, so the mode tested here and the position used below come from the same settings.
  const CaptureSettings l_settings = m_session.settings();
  if (l_settings.m_captureMode != MODE_AUTO) {
    return;
  }
  std::vector<XMLObject*> l_events;
  // getFrame() takes the video mutex and then the subscription mutex as well. Keep this order in
  // both: reversed in one of them, the two could block each other for ever.
  tessel::Hold l_video(m_frames.videoMutex());
  tessel::Hold l_subscription(m_subscriptionMutex);
  const BDS_PresenceDetectionResult& l_detection = m_frames.detection();
  if (m_subscription.getUserFeedback() && !m_subscription.getUserFeedbackEmbedded()) {
    std::vector<UserFeedbackMessage> l_messages;
    buildUserFeedback(l_detection, l_messages);
    // An empty list makes no event, so a receiver hears nothing when no indicator byte is set.
    if (!l_messages.empty()) {
      DeviceEventRequestUserFeedback* l_event = new DeviceEventRequestUserFeedback();
      l_event->setMessages(l_messages);
      l_events.push_back(l_event);
    }
  }
  if (m_subscription.getQuality() && !m_subscription.getQualityEmbedded()) {
    std::vector<BiometricQuality> l_qualities;
    buildQualities(l_detection, l_settings.m_position, l_qualities);
    if (!l_qualities.empty()) {
      DeviceEventRequestQuality* l_event = new DeviceEventRequestQuality();
      l_event->setQualities(l_qualities);
      l_events.push_back(l_event);
    }
  }
  if (m_subscription.getBioBoundingBoxes() && !m_subscription.getBioBoundingBoxesEmbedded()) {
    std::vector<BiometricBoundingBox> l_boxes;
    buildBoundingBoxes(l_detection, l_settings.m_position, l_boxes);
    if (!l_boxes.empty()) {
      DeviceEventRequestBioBoundingBoxes* l_event = new DeviceEventRequestBioBoundingBoxes();
      l_event->setBoundingBoxes(l_boxes);
      l_events.push_back(l_event);
    }
  }
  l_subscription.release();
  l_video.release();
  // Sent once the locks are free: the receiver writes to a socket.
  for (XMLObject* l_event : l_events) {
    m_events.send(DEVICE_EVENT_FEEDBACK, l_event);
  }
}
