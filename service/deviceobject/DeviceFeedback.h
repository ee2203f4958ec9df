// Feedback lists from a presence-detection result: each clears its list and fills it, the
// qualities and boxes by the capture's position.
#pragma once

#include "BDS_Halcore.h"
#include "XMLListRecords.h"

#include <vector>

void buildUserFeedback(const BDS_PresenceDetectionResult& i_detection,
                       std::vector<UserFeedbackMessage>& o_messages);
void buildQualities(const BDS_PresenceDetectionResult& i_detection, int i_position,
                    std::vector<BiometricQuality>& o_qualities);
void buildBoundingBoxes(const BDS_PresenceDetectionResult& i_detection, int i_position,
                        std::vector<BiometricBoundingBox>& o_boxes);
